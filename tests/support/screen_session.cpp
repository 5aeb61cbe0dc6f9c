#include "support/screen_session.h"

#include <unistd.h>


namespace {
constexpr std::size_t linesPerScreen = 21;
const std::string endMark = "<end of the benchmark's screen>";

bool ScreenArrived(const std::string& received, const std::string& screen, std::size_t& start) {
    if (start == std::string::npos) start = received.find(screen.substr(0, std::min<std::size_t>(screen.size(), 64)));
    return start != std::string::npos && received.size() >= start + screen.size();
}
}  // namespace

std::string BenchScreen(std::size_t bytes) {
    std::string commands;
    for (char c : SourceFile("demo/tolvane.rip"))
        if (c != '\n' && c != 26) commands.push_back(c);
    std::string screen;
    while (screen.size() < bytes) screen += commands;
    screen.resize(bytes > endMark.size() ? bytes - endMark.size() : 0);
    const std::size_t lineBytes = bytes / linesPerScreen + 1;
    for (std::size_t at = lineBytes; at < screen.size(); at += lineBytes) screen[at] = '\n';
    return screen + endMark;
}

std::optional<ScreenShown> DoorShowsScreen(const std::string& screen, const ScreenCase& how) {
    BoardFiles files = BoardFilesFor(how.path);
    files.caller.graphics = "RIP";
    files.menu = screen;
    const Board board(files);
    DrainedPty sysop;
    if (how.terminal && !sysop.Ready()) return std::nullopt;
    DoorRun door;
    DoorStart start;
    start.board = &board;
    start.lineOptions = how.telnet ? ",telnet" : "";
    start.wrapper = how.wrapper;
    if (how.terminal) start.controllingTerminal = sysop.Slave();
    int callerEnd = -1;
    const bool started = door.StartOnLoopback(start, callerEnd);
    sysop.CloseSlave();
    if (callerEnd < 0) return std::nullopt;
    std::string received;
    std::size_t at = std::string::npos;
    std::optional<BenchClock::time_point> firstSeen;
    const bool arrived =
        started && ReadUntil(
                       callerEnd, received,
                       [&] {
                           const bool done = ScreenArrived(received, screen, at);
                           if (at != std::string::npos && !firstSeen) firstSeen = BenchClock::now();
                           return done;
                       },
                       BenchClock::now() + how.within, [&] {
                           sysop.Drain();
                           return true;
                       });
    const BenchClock::time_point lastSeen = BenchClock::now();
    std::optional<ScreenShown> shown;
    if (arrived && received.compare(at, screen.size(), screen) == 0)
        shown = ScreenShown{Milliseconds(lastSeen - door.Started()), Milliseconds(lastSeen - *firstSeen), 0};
    SendAll(callerEnd, "q");
    rusage usage{};
    int status = 0;
    const auto drained = BenchClock::now() + how.within;
    while (!door.Ended() && BenchClock::now() < drained) {
        sysop.Drain();
        std::string rest;
        ReadUntil(callerEnd, rest, [] { return false; }, BenchClock::now() + std::chrono::milliseconds(20));
    }
    const bool ended = door.Wait(std::chrono::seconds(5), usage, status);
    ::close(callerEnd);
    if (!shown || !ended) return std::nullopt;
    shown->maxResidentKb = usage.ru_maxrss;
    return shown;
}

std::optional<double> CatSendsScreenMs(const std::string& screen) {
    const ScratchDirectory scratch;
    scratch.Write("screen.rip", screen);
    const std::string file = scratch.Path() + "/screen.rip";
    int doorEnd = -1, callerEnd = -1;
    if (!LoopbackConnection(doorEnd, callerEnd)) return std::nullopt;
    DoorRun cat;
    const bool started = cat.StartProgram({"/bin/cat", file}, -1, doorEnd);
    ::close(doorEnd);
    std::string received;
    std::size_t at = std::string::npos;
    std::optional<double> ms;
    if (started && ReadUntil(callerEnd, received, [&] { return ScreenArrived(received, screen, at); },
                             BenchClock::now() + std::chrono::seconds(10)))
        ms = Milliseconds(BenchClock::now() - cat.Started());
    rusage usage{};
    int status = 0;
    cat.Wait(std::chrono::seconds(5), usage, status);
    ::close(callerEnd);
    if (ms && received.compare(at, screen.size(), screen) != 0) return std::nullopt;
    return ms;
}
