// A screen file shown to a RIP caller on a TCP socket, timed from the door's spawn to the last
// byte at the caller, beside cat spawned to send the same file on the same kind of socket, timed
// the same way. Each size (16 KiB, 64 KiB, 1 MiB) of ANSI text for both drivers, a raw and a
// telnet caller, with and without a sysop's terminal; a RIP screen of 64 KiB and 1 MiB on each driver; a 64 KiB screen watched by a sysop's
// console on the node socket beside the same without one (both from the screen's first byte to
// its last, as the console attaches while the door waits for the RIP answer); the door's own peak
// resident memory beside a cat's. Door and cat are spawned the same lean way (door_run.h).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/screen_session.h"

namespace {
constexpr int runs = 9;  // a busy moment of the machine moves a median of fewer

struct Size {
    const char* name;
    std::size_t bytes;
};
constexpr Size sizes[] = {{"16 KiB", 16 * 1024}, {"64 KiB", 64 * 1024}, {"1 MiB", 1024 * 1024}};

// The goal of a 1 MiB screen against cat's, per driver.
int OneMiBGoal(CommPath path) { return path == CommPath::fossil ? 8 : 30; }

// A process that does next to nothing: cat echoing a socket, its peak once it has echoed a byte.
std::optional<long> CatPeakResidentKb() {
    int catEnd = -1;
    CallerEnd caller;
    if (!LoopbackConnection(catEnd, caller.fd)) return std::nullopt;
    DoorRun cat;
    const bool started = cat.StartProgram({"/bin/cat"}, catEnd, catEnd, true);
    ::close(catEnd);
    std::optional<long> kb;
    if (started && caller.Send("x") && caller.WaitFor("x", std::chrono::seconds(5))) kb = PeakResidentKb(cat.Pid());
    caller.HangUp();
    rusage usage{};
    int status = 0;
    cat.Wait(std::chrono::seconds(5), usage, status);
    return kb;
}
}  // namespace

int main() {
    int failed = 0;
    std::vector<double> peakKb;
    for (const Size& size : sizes) {
        const std::string screen = BenchScreen(size.bytes);
        std::vector<double> cat;
        using Case = std::tuple<bool, bool, CommPath>;  // telnet, terminal, driver
        std::map<Case, std::vector<double>> door;
        // Interleaved runs: a busy moment of the machine weighs on every case alike.
        for (int run = 0; run < runs; ++run) {
            if (const std::optional<double> ms = CatSendsScreenMs(screen)) cat.push_back(*ms);
            for (const bool telnet : {false, true})
                for (const bool terminal : {false, true})
                    for (const CommPath path : {CommPath::fossil, CommPath::uart}) {
                        ScreenCase how;
                        how.path = path;
                        how.telnet = telnet;
                        how.terminal = terminal;
                        const std::optional<ScreenShown> shown = DoorShowsScreen(screen, how);
                        if (!shown) continue;
                        door[{telnet, terminal, path}].push_back(shown->fromSpawnMs);
                        peakKb.push_back(static_cast<double>(shown->peakResidentKb));
                    }
        }
        if (cat.size() != runs) {
            std::fprintf(stderr, "screen %s: cat failed\n", size.name);
            ++failed;
            continue;
        }
        const double catMs = Median(cat);
        for (const bool telnet : {false, true})
            for (const bool terminal : {false, true})
                for (const CommPath path : {CommPath::fossil, CommPath::uart}) {
                    const std::vector<double>& times = door[{telnet, terminal, path}];
                    if (times.size() != runs) {
                        std::fprintf(stderr, "screen %s: a door session failed\n", size.name);
                        ++failed;
                        continue;
                    }
                    Row row;
                    row.what = std::string(size.name) + " screen, spawn to last byte, " + CaseName(path, telnet, terminal);
                    row.value = Median(times);
                    row.unit = "ms";
                    row.baselineWhat = "cat, spawn to last byte";
                    row.baseline = catMs;
                    if (size.bytes == 1024 * 1024) {
                        row.goal = "<= " + std::to_string(OneMiBGoal(path)) + "x cat";
                        row.met = row.value <= OneMiBGoal(path) * catMs;
                    }
                    Report(row);
                }
    }
    for (const Size& size : sizes) {
        if (size.bytes < 64 * 1024) continue;
        const std::string screen = BenchScreen(size.bytes, ScreenKind::rip);
        std::vector<double> cat;
        std::map<CommPath, std::vector<double>> door;
        for (int run = 0; run < runs; ++run) {
            if (const std::optional<double> ms = CatSendsScreenMs(screen)) cat.push_back(*ms);
            for (const CommPath path : {CommPath::fossil, CommPath::uart}) {
                ScreenCase how;
                how.path = path;
                if (const std::optional<ScreenShown> shown = DoorShowsScreen(screen, how))
                    door[path].push_back(shown->fromSpawnMs);
            }
        }
        for (const CommPath path : {CommPath::fossil, CommPath::uart}) {
            if (door[path].size() != runs || cat.size() != runs) {
                ++failed;
                continue;
            }
            Row row;
            row.what = std::string(size.name) + " RIP screen, spawn to last byte, " + CaseName(path, false, false);
            row.value = Median(door[path]);
            row.unit = "ms";
            row.baselineWhat = "cat, spawn to last byte";
            row.baseline = Median(cat);
            Report(row);
        }
    }
    {
        const std::string screen = BenchScreen(64 * 1024);
        std::vector<double> watched, alone, consoleKib;
        for (int run = 0; run < runs; ++run) {
            ScreenCase how;
            how.console = true;
            const std::optional<ScreenShown> withConsole = DoorShowsScreen(screen, how);
            how.console = false;
            const std::optional<ScreenShown> without = DoorShowsScreen(screen, how);
            if (!withConsole || !without) continue;
            watched.push_back(withConsole->fromFirstByteMs);
            alone.push_back(without->fromFirstByteMs);
            consoleKib.push_back(static_cast<double>(withConsole->consoleBytes) / 1024);
        }
        if (watched.size() == runs) {
            char name[120];
            std::snprintf(name, sizeof name, "64 KiB screen, first to last byte, a console attached (%.0f KiB to it), FOSSIL",
                          Median(consoleKib));
            Row row;
            row.what = name;
            row.value = Median(watched);
            row.unit = "ms";
            row.baselineWhat = "no console";
            row.baseline = Median(alone);
            Report(row);
        } else {
            ++failed;
        }
    }
    const std::optional<long> catKb = CatPeakResidentKb();
    if (catKb && !peakKb.empty()) {
        Row row;
        row.what = "peak resident memory of the door (its VmHWM), the largest of every session above";
        row.goal = "< 10 MB";
        row.value = *std::max_element(peakKb.begin(), peakKb.end()) / 1024;
        row.met = row.value * 1024 * 1024 < 10e6;
        row.unit = "MiB";
        row.baselineWhat = "cat echoing a socket";
        row.baseline = static_cast<double>(*catKb) / 1024;
        Report(row);
    } else {
        ++failed;
    }
    return failed == 0 ? 0 : 1;
}
