// A RIP caller's session on a TCP socket, plain and telnet (fd:3,telnet): the door shows a 64 KiB
// screen file at full speed, then the caller quits. Reports the display time (first byte of the
// screen to the last at the caller) beside cat copying the same bytes through the same kind of
// socket, the same with a sysop's console attached to the node socket (and what reached it), and
// the door's peak resident memory beside the same binary answering --version.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "support/attached_console.h"
#include "support/door_run.h"

namespace {
constexpr int runs = 5;
constexpr std::size_t screenBytes = 64 * 1024;
constexpr std::size_t bytesPerLine = 3000;  // 21 lines: no more-prompt stops the display
constexpr std::size_t markBytes = 32;

// The demo menu's RIP commands over and over, in long lines.
std::string BigScreen() {
    std::string commands;
    for (char c : SourceFile("demo/tolvane.rip"))
        if (c != '\n' && c != 26) commands.push_back(c);
    std::string screen;
    while (screen.size() < screenBytes) screen += commands;
    screen.resize(screenBytes);
    for (std::size_t at = bytesPerLine; at < screen.size(); at += bytesPerLine) screen[at] = '\n';
    return screen;
}

struct Display {
    double milliseconds = 0;
    long maxResidentKb = 0;
    std::size_t consoleFrames = 0;
    std::size_t consoleBytes = 0;
};

// Reads until the whole screen has arrived: from its first bytes to its last.
std::optional<double> TimeTheScreen(CallerEnd& caller, const std::string& screen) {
    const std::string first = screen.substr(0, markBytes);
    const std::string& received = caller.received;
    std::optional<BenchClock::time_point> firstSeen, lastSeen;
    std::size_t start = std::string::npos;
    caller.ReadUntil(
        [&] {
            if (start == std::string::npos && (start = received.find(first)) != std::string::npos)
                firstSeen = BenchClock::now();
            if (start != std::string::npos && received.size() >= start + screen.size()) {
                lastSeen = BenchClock::now();
                return true;
            }
            return false;
        },
        std::chrono::seconds(30));
    if (!firstSeen || !lastSeen || received.compare(start, screen.size(), screen) != 0) return std::nullopt;
    return Milliseconds(*lastSeen - *firstSeen);
}

// The caller's terminal is probed for RIP first; a console attaches while the door waits for the
// answer, so that it watches the whole screen.
std::optional<Display> DoorShowsTheScreen(const std::string& screen, const std::string& lineOptions = {},
                                          bool console = false) {
    BoardFiles files;
    files.menu = screen;
    const Board board(files);
    DoorRun door;
    DoorStart start;
    start.board = &board;
    start.lineOptions = lineOptions;
    start.environment.push_back("TOLVANE_RUN_DIR=" + board.Path() + "/run");
    CallerEnd caller;
    AttachedConsole sysop;
    bool started = door.StartOnLoopback(start, caller) && caller.WaitFor("\x1b[!");
    if (started && console) started = sysop.Attach(board.Path() + "/run/node1.sock");
    started = started && caller.Send("RIPSCRIP015400");
    if (caller.fd < 0) return std::nullopt;
    const std::optional<double> ms = started ? TimeTheScreen(caller, screen) : std::nullopt;
    caller.Send("q");
    rusage usage{};
    int status = 0;
    const bool ended = door.Wait(std::chrono::seconds(10), usage, status);
    if (!ms || !ended) return std::nullopt;
    return Display{*ms, usage.ru_maxrss, sysop.Frames(), sysop.Bytes()};
}

// cat, already running, copies the screen from a pipe to the socket: from the moment the bytes
// are handed to it until the last one reaches the caller.
std::optional<double> CatCopiesTheScreen(const std::string& screen) {
    int doorEnd = -1, pipeEnds[2];
    CallerEnd caller;
    if (!LoopbackConnection(doorEnd, caller.fd) || ::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    ::fcntl(pipeEnds[1], F_SETPIPE_SZ, static_cast<int>(screen.size()));
    DoorRun cat;
    const bool started = cat.StartProgram({"/bin/cat"}, pipeEnds[0], doorEnd);
    ::close(pipeEnds[0]);
    ::close(doorEnd);
    std::optional<double> ms;
    if (started) {
        const BenchClock::time_point handed = BenchClock::now();
        const bool written = ::write(pipeEnds[1], screen.data(), screen.size()) == static_cast<ssize_t>(screen.size());
        const bool arrived = written && caller.ReadUntil([&] { return caller.received.size() >= screen.size(); },
                                                         std::chrono::seconds(10));
        if (arrived && caller.received == screen) ms = Milliseconds(BenchClock::now() - handed);
    }
    ::close(pipeEnds[1]);
    rusage usage{};
    int status = 0;
    cat.Wait(std::chrono::seconds(10), usage, status);
    return ms;
}

std::optional<long> VersionResidentKb() {
    DoorRun version;
    if (!version.StartProgram({DoorBinary(), "--version"}, -1, -1)) return std::nullopt;
    rusage usage{};
    int status = 0;
    if (!version.Wait(std::chrono::seconds(10), usage, status)) return std::nullopt;
    return usage.ru_maxrss;
}
}  // namespace

int main() {
    const std::string screen = BigScreen();
    std::vector<double> door, telnet, attached, frames, kib, cat, doorKb, versionKb;
    for (int run = 0; run < runs; ++run) {
        const std::optional<Display> shown = DoorShowsTheScreen(screen);
        const std::optional<Display> onTelnet = DoorShowsTheScreen(screen, ",telnet");
        const std::optional<Display> watched = DoorShowsTheScreen(screen, "", true);
        const std::optional<double> copied = CatCopiesTheScreen(screen);
        const std::optional<long> version = VersionResidentKb();
        if (!shown || !onTelnet || !watched || !copied || !version) {
            std::fprintf(stderr, "run %d failed\n", run);
            return 1;
        }
        door.push_back(shown->milliseconds);
        telnet.push_back(onTelnet->milliseconds);
        attached.push_back(watched->milliseconds);
        frames.push_back(static_cast<double>(watched->consoleFrames));
        kib.push_back(static_cast<double>(watched->consoleBytes) / 1024);
        doorKb.push_back(static_cast<double>(shown->maxResidentKb));
        cat.push_back(*copied);
        versionKb.push_back(static_cast<double>(*version));
    }
    const double doorMs = Median(door), catMs = Median(cat);
    ReportFigure("64 KiB screen file to a socket caller", doorMs, "ms", "cat, same bytes, same socket", catMs,
                 "< 100 ms and < 20x", doorMs < 100 && doorMs < 20 * catMs);
    const double telnetMs = Median(telnet);
    ReportFigure("the same on a telnet socket (fd:3,telnet)", telnetMs, "ms", "cat, same bytes, plain socket", catMs,
                 "< 100 ms and < 20x", telnetMs < 100 && telnetMs < 20 * catMs);
    const double attachedMs = Median(attached);
    ReportFigure("the same with a console attached", attachedMs, "ms", "no console", doorMs, "< 100 ms and < 20x cat",
                 attachedMs < 100 && attachedMs < 20 * catMs);
    std::printf("  the console received %.0f frames, %.1f KiB (median) for the whole session\n", Median(frames),
                Median(kib));
    const double peakMb = Median(doorKb) / 1024;
    ReportFigure("peak resident memory, a whole session", peakMb, "MiB", "same binary, --version",
                 Median(versionKb) / 1024, "< 10 MB", peakMb * 1024 * 1024 < 10e6);
    return 0;
}
