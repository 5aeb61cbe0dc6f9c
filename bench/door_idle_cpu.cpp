// CPU of a door waiting for a key: one door alone, then 50 side by side, each for 10 s, beside
// the same doors with the idle sleep turned off (the literal busy poll of the key wait); and one
// door with a sysop's console attached to its node socket, read as fast as it sends.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/attached_console.h"
#include "support/door_run.h"

namespace {
constexpr auto measureFor = std::chrono::seconds(10);
constexpr int singleRuns = 3;
constexpr int sideBySide = 50;
const std::string prompt = "Press any key to continue: ";

enum class Console { none, attached };

struct WaitingDoor {
    Board board;
    CallerEnd caller;
    DoorRun run;
    AttachedConsole console;
};

// Starts the door for a caller whose terminal answers the RIP query with nothing of use, and
// waits until it sits at the explanation's key wait.
std::unique_ptr<WaitingDoor> StartWaitingDoor(bool busyPoll, Console console = Console::none) {
    auto door = std::make_unique<WaitingDoor>();
    DoorStart start;
    start.board = &door->board;
    start.busyPoll = busyPoll;
    start.environment.push_back("TOLVANE_RUN_DIR=" + door->board.Path() + "/run");  // a node socket of its own
    if (!door->run.StartOnLoopback(start, door->caller) || !door->caller.Send("\r")) return nullptr;
    if (console == Console::attached && !door->console.Attach(door->board.Path() + "/run/node1.sock")) return nullptr;
    return door;
}

bool AtThePrompt(WaitingDoor& door) {
    return door.caller.WaitFor(prompt);
}

// Share of one core each door used over the measuring time, in per cent.
std::vector<double> CpuShares(std::vector<std::unique_ptr<WaitingDoor>>& doors) {
    std::vector<double> before;
    for (auto& d : doors) before.push_back(CpuSeconds(d->run.Pid()));
    const auto start = BenchClock::now();
    std::this_thread::sleep_for(measureFor);
    const double seconds = std::chrono::duration<double>(BenchClock::now() - start).count();
    std::vector<double> shares;
    for (std::size_t i = 0; i < doors.size(); ++i)
        shares.push_back(100.0 * (CpuSeconds(doors[i]->run.Pid()) - before[i]) / seconds);
    return shares;
}

// Starts count doors, waits until all wait for a key, measures; answers each door's share.
std::vector<double> MeasureDoors(int count, bool busyPoll, Console console = Console::none) {
    std::vector<std::unique_ptr<WaitingDoor>> doors;
    for (int i = 0; i < count; ++i) {
        auto door = StartWaitingDoor(busyPoll, console);
        if (!door) {
            std::fprintf(stderr, "door %d did not start\n", i);
            return {};
        }
        doors.push_back(std::move(door));
    }
    for (auto& d : doors)
        if (!AtThePrompt(*d)) {
            std::fprintf(stderr, "a door never reached its key wait\n");
            return {};
        }
    std::vector<double> shares = CpuShares(doors);
    for (auto& d : doors) {
        rusage usage{};
        d->run.Stop(usage);
    }
    return shares;
}

double Sum(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return sum;
}
}  // namespace

int main() {
    std::vector<double> alone, aloneBusy, attached;
    for (int run = 0; run < singleRuns; ++run) {
        const std::vector<double> idle = MeasureDoors(1, false);
        const std::vector<double> busy = MeasureDoors(1, true);
        const std::vector<double> watched = MeasureDoors(1, false, Console::attached);
        if (idle.empty() || busy.empty() || watched.empty()) return 1;
        alone.push_back(idle[0]);
        aloneBusy.push_back(busy[0]);
        attached.push_back(watched[0]);
    }
    const double aloneMedian = Median(alone);
    ReportFigure("idle CPU, one door at a key wait, 10 s", aloneMedian, "%core", "same door, busy poll",
                 Median(aloneBusy), "< 1% of a core", aloneMedian < 1.0);
    const double attachedMedian = Median(attached);
    ReportFigure("the same with a console attached", attachedMedian, "%core", "no console", aloneMedian,
                 "< 1% of a core", attachedMedian < 1.0);

    const std::vector<double> many = MeasureDoors(sideBySide, false);
    const std::vector<double> manyBusy = MeasureDoors(sideBySide, true);
    if (many.empty() || manyBusy.empty()) return 1;
    const double perDoor = Median(many);
    ReportFigure("idle CPU, 50 doors side by side, each (median)", perDoor, "%core", "same doors, busy poll",
                 Median(manyBusy), "< 1% of a core each", perDoor < 1.0);
    const double all = Sum(many);
    ReportFigure("idle CPU, 50 doors side by side, all", all, "%core", "same doors, busy poll", Sum(manyBusy),
                 "< 10% of a core", all < 10.0);
    return 0;
}
