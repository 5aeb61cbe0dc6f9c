// Start-up: from the spawn of the door as a BBS starts it to the first byte on the caller's line
// (the RIP query), beside cat spawned to send a file of the same bytes on the same kind of socket,
// to its first byte there. Both are spawned the same lean way, by a small launcher.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "support/door_run.h"

namespace {
// Each run takes a few milliseconds; with the machine busy one start in a few waits for a core, so
// a median of many holds its ratio from run to run.
constexpr int runs = 61;
constexpr double goalRatio = 2;

std::optional<double> FirstByteOf(const DoorRun& run, int fd) {
    pollfd first{fd, POLLIN, 0};
    if (::poll(&first, 1, 10'000) != 1) return std::nullopt;
    return Milliseconds(BenchClock::now() - run.StartedAt());
}

std::optional<double> DoorStartUp() {
    const Board board;
    DoorRun door;
    DoorStart start;
    start.board = &board;
    start.lean = true;
    CallerEnd caller;
    const bool started = door.StartOnLoopback(start, caller);
    if (caller.fd < 0) return std::nullopt;
    const std::optional<double> ms = started ? FirstByteOf(door, caller.fd) : std::nullopt;
    rusage usage{};
    door.Stop(usage);
    return ms;
}

std::optional<double> CatStartUp(const ScratchDirectory& scratch) {
    int catEnd = -1;
    CallerEnd caller;
    if (!LoopbackConnection(catEnd, caller.fd)) return std::nullopt;
    DoorRun cat;
    const bool started = cat.StartProgram({"/bin/cat", scratch.Path() + "/query"}, -1, catEnd, true);
    ::close(catEnd);
    const std::optional<double> ms = started ? FirstByteOf(cat, caller.fd) : std::nullopt;
    rusage usage{};
    int status = 0;
    cat.Wait(std::chrono::seconds(5), usage, status);
    return ms;
}
}  // namespace

int main() {
    const ScratchDirectory scratch;
    scratch.Write("query", "\x1b[!");
    std::vector<double> door, cat;
    for (int run = 0; run < runs; ++run) {  // interleaved: a busy moment weighs on both alike
        const std::optional<double> d = DoorStartUp();
        const std::optional<double> c = CatStartUp(scratch);
        if (!d || !c) {
            std::fprintf(stderr, "start-up run %d failed\n", run);
            return 1;
        }
        door.push_back(*d);
        cat.push_back(*c);
    }
    const double doorMs = Median(door), catMs = Median(cat);
    Row row;
    row.what = "start-up, spawn to the first byte on the line (median)";
    row.goal = "<= 2x cat";
    row.met = doorMs <= goalRatio * catMs;
    row.value = doorMs;
    row.unit = "ms";
    row.baselineWhat = "cat, spawn to first byte";
    row.baseline = catMs;
    Report(row);
    return 0;
}
