// A screen file shown to a RIP caller on a TCP socket, timed from the door's spawn to the last
// byte at the caller, beside cat spawned to send the same file on the same kind of socket, timed
// the same way. Each size (16 KiB, 64 KiB, 1 MiB) of ANSI text for both drivers, a raw and a
// telnet caller, with and without a sysop's terminal, with the internal driver against the FOSSIL
// path; a RIP screen of 64 KiB and 1 MiB on each driver; a 64 KiB screen watched by a sysop's
// console on the node socket beside the same without one (both from the screen's first byte to
// its last, as the console attaches while the door waits for the RIP answer); the door's peak
// resident memory beside the same binary answering --version.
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
                        peakKb.push_back(static_cast<double>(shown->maxResidentKb));
                    }
        }
        if (cat.size() != runs) {
            std::fprintf(stderr, "screen %s: cat failed\n", size.name);
            ++failed;
            continue;
        }
        const double catMs = Median(cat);
        for (const bool telnet : {false, true})
            for (const bool terminal : {false, true}) {
                const std::vector<double>& fossil = door[{telnet, terminal, CommPath::fossil}];
                const std::vector<double>& uart = door[{telnet, terminal, CommPath::uart}];
                if (fossil.size() != runs || uart.size() != runs) {
                    std::fprintf(stderr, "screen %s: a door session failed\n", size.name);
                    ++failed;
                    continue;
                }
                const double fossilMs = Median(fossil), uartMs = Median(uart);
                for (const CommPath path : {CommPath::fossil, CommPath::uart}) {
                    const double ms = path == CommPath::fossil ? fossilMs : uartMs;
                    const bool oneMiB = size.bytes == 1024 * 1024;
                    ReportFigure(std::string(size.name) + " screen, spawn to last byte, " +
                                     CaseName(path, telnet, terminal),
                                 ms, "ms", "cat, spawn to last byte", catMs, oneMiB ? "<= 10x cat" : "",
                                 !oneMiB || ms <= 10 * catMs);
                }
                ReportFigure(std::string(size.name) + " screen, UART against FOSSIL, " +
                                 CaseName(CommPath::uart, telnet, terminal).substr(6),
                             uartMs, "ms", "FOSSIL", fossilMs, "<= 1.5x", uartMs <= 1.5 * fossilMs);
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
            ReportFigure(std::string(size.name) + " RIP screen, spawn to last byte, " + CaseName(path, false, false),
                         Median(door[path]), "ms", "cat, spawn to last byte", Median(cat), "", true);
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
            ReportFigure(name, Median(watched), "ms", "no console", Median(alone), "", true);
        } else {
            ++failed;
        }
    }
    const std::optional<long> version = VersionResidentKb();
    if (version && !peakKb.empty()) {
        const double peakMb = Median(peakKb) / 1024;
        ReportFigure("peak resident memory, a whole session (median)", peakMb, "MiB", "same binary, --version",
                     static_cast<double>(*version) / 1024, "< 10 MB", peakMb * 1024 * 1024 < 10e6);
    }
    return failed == 0 ? 0 : 1;
}
