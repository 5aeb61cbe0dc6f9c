/*
 * Times how long a screen of a chosen size takes to reach a caller over a socket, sent either by
 * the door or by cat. The screen goes to a freshly spawned process, and what the caller receives
 * is polled until the screen's opening has been found and enough bytes have followed it. The
 * content is compared after the clock has been read, and a timeout or a mismatch yields no figure.
 */
#include "support/screen_session.h"

#include "support/attached_console.h"

#include <unistd.h>


namespace {
constexpr std::size_t linesPerScreen = 21;
const std::string endMark = "<end of the benchmark's screen>";

// The caller keeps start between polls, so the search ends once the first 64 bytes are found. From
// then on this is a length check, and the content still has to be compared.
bool ScreenArrived(const std::string& received, const std::string& screen, std::size_t& start) {
    if (start == std::string::npos) start = received.find(screen.substr(0, std::min<std::size_t>(screen.size(), 64)));
    return start != std::string::npos && received.size() >= start + screen.size();
}
}  // namespace

const char* ScreenKindName(ScreenKind kind) { return kind == ScreenKind::rip ? "RIP" : "ANSI text"; }

std::string BenchScreen(std::size_t bytes, ScreenKind kind) {
    std::string commands = "\x1b[1;33mThe quick brown fox \x1b[0;36mjumps over the lazy dog; \x1b[37msysop chat waits. ";
    if (kind == ScreenKind::rip) {
        commands.clear();
        // The file's own line feeds are dropped so that the ones placed below decide the line
        // count.
        for (char c : SourceFile("demo/tolvane.rip"))
            if (c != '\n' && c != 26) commands.push_back(c);
    }
    std::string screen;
    while (screen.size() < bytes) screen += commands;
    // Leaves space for the 31-byte mark so that the total equals bytes; a request of 31 or fewer
    // gives the mark alone.
    screen.resize(bytes > endMark.size() ? bytes - endMark.size() : 0);
    const std::size_t lineBytes = bytes / linesPerScreen + 1;
    // Line feeds overwrite bytes instead of being inserted, which keeps the size: 2100 bytes give
    // lineBytes 101 and feeds at 101, 202 and on to 2020, so 21 lines.
    for (std::size_t at = lineBytes; at < screen.size(); at += lineBytes) screen[at] = '\n';
    return screen + endMark;
}

std::optional<ScreenShown> DoorShowsScreen(const std::string& screen, const ScreenCase& how) {
    BoardFiles files = BoardFilesFor(how.path);
    files.caller.graphics = how.console ? "GR" : "RIP";
    files.menu = screen;
    const Board board(files);
    DrainedPty sysop;
    if (how.terminal && !sysop.Ready()) return std::nullopt;
    DoorRun door;
    DoorStart start;
    start.board = &board;
    start.lineOptions = how.telnet ? ",telnet" : "";
    start.wrapper = how.wrapper;
    start.lean = true;  // as cat is spawned
    if (how.terminal) start.controllingTerminal = sysop.Slave();
    CallerEnd caller;
    AttachedConsole console;
    bool started = door.StartOnLoopback(start, caller);
    sysop.CloseSlave();
    if (how.console)
        started = started && caller.WaitFor("\x1b[!", how.within) && console.Attach(board.Path() + "/run/node1.sock") &&
                  caller.Send("RIPSCRIP015400");
    if (caller.fd < 0) return std::nullopt;
    // The sysop's terminal is emptied while the caller waits; a full pseudo-terminal would block
    // the door's writes and stall the screen being timed.
    caller.alongside = [&] {
        sysop.Drain();
        return true;
    };
    std::size_t at = std::string::npos;
    std::optional<BenchClock::time_point> firstSeen;
    const bool arrived = started && caller.ReadUntil(
                                        [&] {
                                            const bool done = ScreenArrived(caller.received, screen, at);
                                            if (at != std::string::npos && !firstSeen) firstSeen = BenchClock::now();
                                            return done;
                                        },
                                        how.within);
    const BenchClock::time_point lastSeen = BenchClock::now();
    std::optional<ScreenShown> shown;
    // If arrived is true, the poll that found the opening has also set firstSeen, so it can be
    // dereferenced. Peak memory is read here, before "q" asks the door to quit.
    if (arrived && caller.received.compare(at, screen.size(), screen) == 0)
        shown = ScreenShown{Milliseconds(lastSeen - door.StartedAt()), Milliseconds(lastSeen - *firstSeen),
                            PeakResidentKb(door.Pid())};
    caller.Send("q");
    caller.alongside = [&] {
        sysop.Drain();
        return !door.Ended();
    };
    caller.WaitForEnd(how.within);
    rusage usage{};
    int status = 0;
    const bool ended = door.Wait(std::chrono::seconds(5), usage, status);
    if (!shown || !ended) return std::nullopt;
    shown->consoleBytes = console.Bytes();
    return shown;
}

std::optional<double> CatSendsScreenMs(const std::string& screen) {
    const ScratchDirectory scratch;
    scratch.Write("screen.rip", screen);
    int doorEnd = -1, callerEnd = -1;
    if (!LoopbackConnection(doorEnd, callerEnd)) return std::nullopt;
    CallerEnd caller(callerEnd);
    DoorRun cat;
    const bool started = cat.StartProgram({"/bin/cat", scratch.Path() + "/screen.rip"}, -1, doorEnd, true);
    ::close(doorEnd);
    std::size_t at = std::string::npos;
    std::optional<double> ms;
    if (started && caller.ReadUntil([&] { return ScreenArrived(caller.received, screen, at); }, std::chrono::seconds(10)))
        ms = Milliseconds(BenchClock::now() - cat.StartedAt());
    rusage usage{};
    int status = 0;
    cat.Wait(std::chrono::seconds(5), usage, status);
    if (ms && caller.received.compare(at, screen.size(), screen) != 0) return std::nullopt;
    return ms;
}
