// A caller's keystroke to its echo in the chat, on a TCP socket, beside the round trip of one byte
// through the same kind of socket to a cat that echoes it. The chat needs the sysop to answer the
// page, so this door has a sysop's terminal (a pty, drained all along); the key pause of 20 ms
// after every key is part of the door's design and of the figure.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "support/door_run.h"

namespace {
constexpr int keystrokes = 40;
constexpr auto stepWithin = std::chrono::seconds(30);  // the page rings 6 s before the chat

void DrainTerminal(int master) {
    char buffer[65536];
    while (::read(master, buffer, sizeof buffer) > 0) {
    }
}

// Times each key from its send to the first byte of its echo.
std::vector<double> EchoTimes(int callerEnd, std::string& received, const std::function<bool()>& alongside) {
    std::vector<double> times;
    for (int i = 0; i < keystrokes; ++i) {
        const char key = static_cast<char>('a' + i % 26);
        const std::size_t before = received.size();
        const BenchClock::time_point sent = BenchClock::now();
        if (!SendAll(callerEnd, std::string(1, key))) break;
        if (!ReadUntil(callerEnd, received, [&] { return received.find(key, before) != std::string::npos; },
                       BenchClock::now() + std::chrono::seconds(5), alongside))
            break;
        times.push_back(Milliseconds(BenchClock::now() - sent));
    }
    return times;
}

std::optional<std::vector<double>> DoorEchoes() {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return std::nullopt;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    BoardFiles files;
    files.caller.graphics = "RIP";
    const Board board(files);
    DoorRun door;
    DoorStart start;
    start.board = &board;
    start.controllingTerminal = slave;
    int callerEnd = -1;
    const bool started = door.StartOnLoopback(start, callerEnd);
    ::close(slave);
    if (callerEnd < 0) {
        ::close(master);
        return std::nullopt;
    }
    const auto alongside = [&] {
        DrainTerminal(master);
        return true;
    };
    std::string received;
    const auto arrived = [&](const std::string& text, std::size_t from) {
        return ReadUntil(callerEnd, received, [&] { return received.find(text, from) != std::string::npos; },
                         BenchClock::now() + stepWithin, alongside);
    };
    std::optional<std::vector<double>> times;
    if (started && arrived(SourceFile("demo/tolvane.rip"), 0) && SendAll(callerEnd, "p") &&
        arrived(SourceFile("demo/page.rip"), 0)) {
        const std::size_t paged = received.size();
        ::write(master, " ", 1);  // the sysop answers; the chat starts after the first ring
        if (arrived("\x1b[2J", paged)) times = EchoTimes(callerEnd, received, alongside);
    }
    rusage usage{};
    door.Stop(usage);
    ::close(callerEnd);
    ::close(master);
    if (times && times->size() != static_cast<std::size_t>(keystrokes)) return std::nullopt;
    return times;
}

std::optional<std::vector<double>> CatEchoes() {
    int doorEnd = -1, callerEnd = -1;
    if (!LoopbackConnection(doorEnd, callerEnd)) return std::nullopt;
    DoorRun cat;
    const bool started = cat.StartProgram({"/bin/cat"}, doorEnd, doorEnd);
    ::close(doorEnd);
    std::string received;
    std::optional<std::vector<double>> times;
    if (started) times = EchoTimes(callerEnd, received, {});
    ::close(callerEnd);
    rusage usage{};
    int status = 0;
    cat.Wait(std::chrono::seconds(5), usage, status);
    if (times && times->size() != static_cast<std::size_t>(keystrokes)) return std::nullopt;
    return times;
}
}  // namespace

int main() {
    const std::optional<std::vector<double>> door = DoorEchoes();
    const std::optional<std::vector<double>> cat = CatEchoes();
    if (!door || !cat) {
        std::fprintf(stderr, "the keystrokes did not come back\n");
        return 1;
    }
    const double doorMs = Median(*door);
    ReportFigure("caller keystroke to echo in the chat (median)", doorMs, "ms", "cat echoing, same socket",
                 Median(*cat), "< 30 ms", doorMs < 30);
    return 0;
}
