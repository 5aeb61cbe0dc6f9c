// A door waiting for a key while nothing happens: its share of a core and how often it wakes, for
// each driver, a raw and a telnet caller, with and without a sysop's terminal, beside a sleeping
// process measured the same way (cat blocked reading the same kind of socket). With a terminal,
// also how often the sysop's screen changes (the status line's clock ticks once a second). Then
// one door with a sysop's console attached to its node socket (read as fast as it sends), 50
// doors side by side over several windows, and one door with the idle sleep turned off.
// A single door is measured alone: among two dozen others asleep at their key waits, the same
// door's figure came out 25 to 40 % lower (the machine kept awake by their wakes), which would
// flatter it.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/attached_console.h"
#include "support/door_run.h"

namespace {
constexpr auto window = std::chrono::seconds(4);
constexpr auto settle = std::chrono::milliseconds(1500);  // from the key wait to the first window
constexpr int runsPerCase = 3;
constexpr int sideBySide = 50;
constexpr int sideBySideWindows = 5;
constexpr auto burstGap = std::chrono::milliseconds(200);  // terminal output apart by more: another update
const std::string prompt = "Press any key to continue: ";

enum class Console { none, attached };

// Members are destroyed in reverse order, so the console and the run go before the caller's
// socket, the pty and the board they work with.
struct WaitingDoor {
    Board board;
    DrainedPty sysop;
    CallerEnd caller;
    DoorRun run;
    AttachedConsole console;
    explicit WaitingDoor(CommPath path) : board(BoardFilesFor(path)) {}
};

// The door for a caller whose terminal answers the RIP query with nothing of use, waiting at the
// explanation's key wait.
std::unique_ptr<WaitingDoor> StartWaitingDoor(CommPath path, bool telnet, bool terminal, bool busyPoll,
                                              Console console) {
    // Kept on the heap because the hook set below holds a plain pointer to this object, which must
    // not move when the vector of doors grows.
    auto door = std::make_unique<WaitingDoor>(path);
    DoorStart start;
    start.board = &door->board;
    start.lineOptions = telnet ? ",telnet" : "";
    start.busyPoll = busyPoll;
    if (terminal) {
        if (!door->sysop.Ready()) return nullptr;
        start.controllingTerminal = door->sysop.Slave();
    }
    const bool started = door->run.StartOnLoopback(start, door->caller);
    // Closes this process's own copy of the terminal's slave side, and does so before the early
    // return so that a failed start is covered too.
    door->sysop.CloseSlave();
    if (!started || !door->caller.Send("\r")) return nullptr;
    // The node socket lies in the board's directory, so attaching has to wait until the door has
    // been started.
    if (console == Console::attached && !door->console.Attach(door->board.Path() + "/run/node1.sock")) return nullptr;
    WaitingDoor* d = door.get();
    // A pty that nobody reads fills up and then blocks its writer, so this hook empties the
    // sysop's side for as long as the caller end runs it.
    door->caller.alongside = [d] {
        d->sysop.Drain();
        return true;
    };
    return door;
}

bool AtThePrompt(WaitingDoor& door) { return door.caller.WaitFor(prompt); }

struct IdleFigures {
    double cpuPercent = 0;
    double wakeUpsPerSecond = 0;
    double screenUpdatesPerSecond = 0;
};

// Measures the processes over one window; the sysop's terminals are read all along and each burst
// of output counts as one screen update.
std::vector<IdleFigures> Measure(const std::vector<pid_t>& pids, std::vector<DrainedPty*> terminals = {}) {
    for (DrainedPty* t : terminals) t->Drain();
    std::vector<double> cpuBefore;
    std::vector<ContextSwitches> switchesBefore;
    for (pid_t pid : pids) {
        cpuBefore.push_back(CpuSeconds(pid));
        switchesBefore.push_back(ContextSwitchesOf(pid));
    }
    const auto start = BenchClock::now();
    std::vector<int> bursts(terminals.size(), 0);
    std::vector<BenchClock::time_point> lastOutput(terminals.size(), start - burstGap * 2);
    while (BenchClock::now() - start < window) {
        if (terminals.empty()) {
            std::this_thread::sleep_until(start + window);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (std::size_t i = 0; i < terminals.size(); ++i)
            if (terminals[i]->Drain() > 0) {
                if (BenchClock::now() - lastOutput[i] > burstGap) ++bursts[i];
                lastOutput[i] = BenchClock::now();
            }
    }
    const double seconds = std::chrono::duration<double>(BenchClock::now() - start).count();
    std::vector<IdleFigures> figures;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        const ContextSwitches after = ContextSwitchesOf(pids[i]);
        IdleFigures f;
        f.cpuPercent = 100.0 * (CpuSeconds(pids[i]) - cpuBefore[i]) / seconds;
        f.wakeUpsPerSecond = static_cast<double>(after.voluntary - switchesBefore[i].voluntary) / seconds;
        if (i < bursts.size()) f.screenUpdatesPerSecond = bursts[i] / seconds;
        figures.push_back(f);
    }
    return figures;
}

std::vector<IdleFigures> MeasureDoors(int count, CommPath path, bool telnet, bool terminal, bool busyPoll,
                                      Console console = Console::none) {
    std::vector<std::unique_ptr<WaitingDoor>> doors;
    for (int i = 0; i < count; ++i) {
        auto door = StartWaitingDoor(path, telnet, terminal, busyPoll, console);
        if (!door) return {};
        doors.push_back(std::move(door));
    }
    std::vector<pid_t> pids;
    std::vector<DrainedPty*> terminals;
    for (auto& d : doors) {
        if (!AtThePrompt(*d)) {
            std::fprintf(stderr, "a door never reached its key wait\n");
            return {};
        }
        pids.push_back(d->run.Pid());
        if (terminal) terminals.push_back(&d->sysop);
    }
    // The last screens settle first; then the windows follow one another, the doors asleep.
    std::this_thread::sleep_for(settle);
    std::vector<IdleFigures> figures;
    const int windows = count > 1 ? sideBySideWindows : 1;
    for (int w = 0; w < windows; ++w) {
        std::vector<IdleFigures> one = Measure(pids, terminals);
        figures.insert(figures.end(), one.begin(), one.end());
    }
    for (auto& d : doors) {
        rusage usage{};
        d->run.Stop(usage);
    }
    return figures;
}

// The baseline: cat blocked reading the caller's socket, a process that sleeps until input.
IdleFigures SleepingProcess() {
    int doorEnd = -1, callerEnd = -1;
    if (!LoopbackConnection(doorEnd, callerEnd)) return {};
    DoorRun cat;
    const bool started = cat.StartProgram({"/bin/cat"}, doorEnd, -1);
    ::close(doorEnd);
    IdleFigures f;
    std::this_thread::sleep_for(settle);  // timed as the doors are
    if (started) f = Measure({cat.Pid()})[0];
    ::close(callerEnd);
    rusage usage{};
    int status = 0;
    cat.Wait(std::chrono::seconds(5), usage, status);
    return f;
}

// field is a pointer to member, such as &IdleFigures::cpuPercent, so one function serves each of
// the figures.
template <typename Field>
double MedianOf(const std::vector<IdleFigures>& figures, Field field) {
    std::vector<double> values;
    for (const IdleFigures& f : figures) values.push_back(f.*field);
    return Median(values);
}

std::string Range(double low, double high) {
    char text[64];
    std::snprintf(text, sizeof text, "windows %.2f-%.2f", low, high);
    return text;
}

// The program polls for a key thousands of times a second; the door sleeps through them and, at
// each wake, answers the polls of the time it slept at once.
const std::string wakeAside = "each wake answers the polls of a second at once";

bool IdleCpu(const std::string& what, double cpu, const std::string& baselineWhat, double baseline, double goal,
             const std::string& aside = "") {
    Row row;
    row.what = what;
    row.goal = "< " + FigureText(goal, "%core");
    row.gates = true;
    row.value = cpu;
    row.met = cpu < goal;
    row.unit = "%core";
    row.aside = aside;
    row.baselineWhat = baselineWhat;
    row.baseline = baseline;
    return Report(row);
}

bool WakeUps(const std::string& what, double wakeUps, double baseline) {
    Row row;
    row.what = what;
    row.goal = "<= 2 /s";
    row.gates = true;
    row.value = wakeUps;
    row.met = wakeUps <= 2;
    row.unit = "/s";
    row.aside = wakeAside;
    row.baselineWhat = "sleeping cat";
    row.baseline = baseline;
    return Report(row);
}
}  // namespace

int main() {
    const IdleFigures sleeping = SleepingProcess();
    int failed = 0;
    for (const CommPath path : {CommPath::fossil, CommPath::uart})
        for (const bool telnet : {false, true})
            for (const bool terminal : {false, true}) {
                std::vector<IdleFigures> runs;
                for (int run = 0; run < runsPerCase; ++run) {
                    const std::vector<IdleFigures> one = MeasureDoors(1, path, telnet, terminal, false);
                    if (one.empty()) break;
                    runs.push_back(one[0]);
                }
                if (runs.size() != runsPerCase) {
                    std::fprintf(stderr, "idle: %s failed\n", CaseName(path, telnet, terminal).c_str());
                    ++failed;
                    continue;
                }
                const std::string name = CaseName(path, telnet, terminal);
                if (!IdleCpu("idle CPU, one door at a key wait, " + name, MedianOf(runs, &IdleFigures::cpuPercent),
                             "sleeping cat", sleeping.cpuPercent, 0.05))
                    ++failed;
                if (!WakeUps("idle wake-ups, one door at a key wait, " + name,
                             MedianOf(runs, &IdleFigures::wakeUpsPerSecond), sleeping.wakeUpsPerSecond))
                    ++failed;
                if (terminal) {
                    Row row;
                    row.what = "sysop screen updates while idle (status clock), " + name;
                    row.goal = "1 /s";
                    row.value = MedianOf(runs, &IdleFigures::screenUpdatesPerSecond);
                    row.met = row.value > 0.7 && row.value < 1.3;
                    row.unit = "/s";
                    Report(row);
                }
            }

    std::vector<IdleFigures> watched;
    for (int run = 0; run < runsPerCase; ++run) {
        const std::vector<IdleFigures> one = MeasureDoors(1, CommPath::fossil, false, false, false, Console::attached);
        if (!one.empty()) watched.push_back(one[0]);
    }
    if (watched.size() == runsPerCase) {
        if (!IdleCpu("idle CPU with a console attached, FOSSIL, raw", MedianOf(watched, &IdleFigures::cpuPercent),
                     "sleeping cat", sleeping.cpuPercent, 0.05))
            ++failed;
        if (!WakeUps("idle wake-ups with a console attached, FOSSIL, raw",
                     MedianOf(watched, &IdleFigures::wakeUpsPerSecond), sleeping.wakeUpsPerSecond))
            ++failed;
    } else {
        ++failed;
    }

    const std::vector<IdleFigures> busy = MeasureDoors(1, CommPath::fossil, false, false, true);
    if (!busy.empty()) {
        Row row;
        row.what = "CPU with the idle sleep off (TOLVANE_BUSY_POLL=1), FOSSIL, raw: every poll answered as it comes";
        row.value = busy[0].cpuPercent;
        row.unit = "%core";
        row.baselineWhat = "sleeping cat";
        row.baseline = sleeping.cpuPercent;
        Report(row);
    }

    const std::vector<IdleFigures> many = MeasureDoors(sideBySide, CommPath::fossil, false, false, false);
    if (many.empty()) return 1;
    std::vector<double> totals;
    for (int w = 0; w < sideBySideWindows; ++w) {
        double sum = 0;
        for (int d = 0; d < sideBySide; ++d) sum += many[static_cast<std::size_t>(w * sideBySide + d)].cpuPercent;
        totals.push_back(sum);
    }
    const auto [low, high] = std::minmax_element(totals.begin(), totals.end());
    if (!IdleCpu("idle CPU, 50 doors side by side, all (median of the windows)", Median(totals), "50 sleeping cats",
                 50 * sleeping.cpuPercent, 1.0, Range(*low, *high)))
        ++failed;
    if (!WakeUps("idle wake-ups, 50 doors side by side, each (median)", MedianOf(many, &IdleFigures::wakeUpsPerSecond),
                 sleeping.wakeUpsPerSecond))
        ++failed;
    return failed == 0 ? 0 : 1;
}
