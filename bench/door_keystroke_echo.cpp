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
std::vector<double> EchoTimes(CallerEnd& caller) {
    std::vector<double> times;
    for (int i = 0; i < keystrokes; ++i) {
        const std::string key(1, static_cast<char>('a' + i % 26));
        const std::size_t before = caller.received.size();
        const BenchClock::time_point sent = BenchClock::now();
        if (!caller.Send(key) || !caller.WaitFor(key, std::chrono::seconds(5), before)) break;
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
    CallerEnd caller;
    const bool started = door.StartOnLoopback(start, caller);
    ::close(slave);
    if (caller.fd < 0) {
        ::close(master);
        return std::nullopt;
    }
    caller.alongside = [&] {
        DrainTerminal(master);
        return true;
    };
    std::optional<std::vector<double>> times;
    if (started && caller.WaitFor(SourceFile("demo/tolvane.rip"), stepWithin) && caller.Send("p") &&
        caller.WaitFor(SourceFile("demo/page.rip"), stepWithin)) {
        const std::size_t paged = caller.received.size();
        ::write(master, " ", 1);  // the sysop answers; the chat starts after the first ring
        if (caller.WaitFor("\x1b[2J", stepWithin, paged)) times = EchoTimes(caller);
    }
    rusage usage{};
    door.Stop(usage);
    caller.HangUp();
    ::close(master);
    if (times && times->size() != static_cast<std::size_t>(keystrokes)) return std::nullopt;
    return times;
}

std::optional<std::vector<double>> CatEchoes() {
    int doorEnd = -1;
    CallerEnd caller;
    if (!LoopbackConnection(doorEnd, caller.fd)) return std::nullopt;
    DoorRun cat;
    const bool started = cat.StartProgram({"/bin/cat"}, doorEnd, doorEnd);
    ::close(doorEnd);
    std::optional<std::vector<double>> times;
    if (started) times = EchoTimes(caller);
    caller.HangUp();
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
