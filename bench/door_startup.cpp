// Start-up: from starting the door as a BBS does to the first byte on the caller's line (the RIP
// query), beside the same binary started to print --version, to its first byte on a pipe.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "support/door_run.h"

namespace {
constexpr int runs = 9;

// Polls without reading, so the byte stays in the descriptor. Ten seconds without an event (0) and
// a poll error (-1) both give nullopt.
std::optional<double> FirstByteOf(DoorRun& run, int fd) {
    pollfd first{fd, POLLIN, 0};
    if (::poll(&first, 1, 10'000) != 1) return std::nullopt;
    return Milliseconds(BenchClock::now() - run.StartedAt());
}

// start holds a pointer to board, so board is declared first and destroyed last.
std::optional<double> DoorStartUp() {
    const Board board;
    DoorRun door;
    DoorStart start;
    start.board = &board;
    CallerEnd caller;
    const bool started = door.StartOnLoopback(start, caller);
    if (caller.fd < 0) return std::nullopt;
    const std::optional<double> ms = started ? FirstByteOf(door, caller.fd) : std::nullopt;
    rusage usage{};
    // The time is already taken here, so the shutdown is not in the figure; a door that timed out
    // is stopped too.
    door.Stop(usage);
    return ms;
}

std::optional<double> VersionStartUp() {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    DoorRun version;
    const bool started = version.StartProgram({DoorBinary(), "--version"}, -1, pipeEnds[1]);
    ::close(pipeEnds[1]);
    const std::optional<double> ms = started ? FirstByteOf(version, pipeEnds[0]) : std::nullopt;
    rusage usage{};
    int status = 0;
    // The read end stays open during this wait, since closing it sooner could end a program that
    // is still writing with SIGPIPE.
    version.Wait(std::chrono::seconds(5), usage, status);
    ::close(pipeEnds[0]);
    return ms;
}
}  // namespace

int main() {
    std::vector<double> door, version;
    for (int run = 0; run < runs; ++run) {
        const std::optional<double> d = DoorStartUp();
        const std::optional<double> v = VersionStartUp();
        if (!d || !v) {
            std::fprintf(stderr, "run %d failed\n", run);
            return 1;
        }
        door.push_back(*d);
        version.push_back(*v);
    }
    const double doorMs = Median(door);
    // The target only marks the row: a median of 25 ms passes false here, and main still returns
    // 0.
    ReportFigure("start-up to the first byte on the line", doorMs, "ms", "same binary, --version", Median(version),
                 "< 20 ms", doorMs < 20);
    return 0;
}
