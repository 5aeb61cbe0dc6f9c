// The real door ended from outside, as it happens on a board: the caller hanging up at every
// stage, a caller who stops reading, the BBS's signals, a pipe or a tty that goes away. Each end
// must come through the exit handler within a bounded time, with exit code 0, the sysop's
// terminal as it was, and nothing of the door left running.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/board_session.h"
#include "support/door_run.h"
#include "support/pty_sysop.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto startWithin = 10s;
constexpr auto endWithin = 10s;
// A caller who takes nothing counts as gone after 10 s (hostLineStallMs); the page rings 18 s.
constexpr auto slowEndWithin = 40s;
constexpr auto pageEndWithin = 1s;
constexpr std::string_view ripQuery = "\x1b[!";
constexpr std::string_view prompt = "Press any key to continue: ";
constexpr std::string_view exitHandlerLine = "De-initializing fossil.";
constexpr std::size_t bigScreenBytes = 256 * 1024;

enum CallerKind { ansiCaller, ripCaller };
enum Driver { fossil, internalUart };

// The board's files for a caller on COM1, on either driver.
BoardFiles Files(CallerKind caller, Driver driver = fossil, bool bigMenu = false) {
    BoardFiles files;
    if (driver == internalUart) files.controlFile = "BBSTYPE DOORSYS\r\n";
    files.caller.graphics = caller == ripCaller ? "RIP" : "GR";
    if (bigMenu) files.menu = std::string(bigScreenBytes, 'R');  // one long line: no more-prompt
    return files;
}

std::string DriverName(const ::testing::TestParamInfo<Driver>& info) {
    return info.param == fossil ? "Fossil" : "InternalUart";
}

// The sysop's screen row after row, so that a line the window wrapped reads whole.
std::string ScreenAsOneLine(const PtySysop& sysop) {
    std::string text;
    for (int row = 1; row <= sysop.Rows(); ++row)
        for (int column = 1; column <= sysop.Columns(); ++column) {
            const char32_t c = sysop.CellAt(column, row).character;
            text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
    return text;
}

bool NoProcessOfTheDoorLeft(pid_t pid) { return ::kill(-pid, 0) != 0 && errno == ESRCH; }

// An orderly end: through the exit handler, with exit code 0 (a signal's default action or a crash
// gives another), the sysop's terminal as it was, nothing left running.
void ExpectOrderlyEnd(PtySysop& sysop, Clock::duration within = endWithin) {
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(sysop.WaitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(within)))
        << "the door did not end\n" << sysop.ScreenText();
    EXPECT_EQ(sysop.ExitCode(), 0) << sysop.ScreenText();
    EXPECT_NE(ScreenAsOneLine(sysop).find(exitHandlerLine), std::string::npos) << sysop.ScreenText();
    EXPECT_TRUE(SameTerminalModes(sysop.InitialModes(), sysop.CurrentModes()));
    EXPECT_FALSE(sysop.AlternateScreen());
    EXPECT_TRUE(sysop.CursorVisible());
    EXPECT_TRUE(NoProcessOfTheDoorLeft(sysop.Pid()));
    EXPECT_LT(Clock::now() - start, within);
}

enum class Stage { ripProbe, screenFile, page, chat };
struct HangUpCase {
    const char* name;
    Stage stage;
    Driver driver = fossil;
};
// The door's own driver too: a RIP caller gets a reset as the door ends, which must not be sent
// to a line that is gone (the driver would wait for it, inside the exit handler).
constexpr HangUpCase hangUpCases[] = {
    {"DuringTheRipProbe", Stage::ripProbe},
    {"DuringAScreenFile", Stage::screenFile},
    {"DuringThePage", Stage::page},
    {"DuringTheChat", Stage::chat},
    {"DuringTheChatOnTheDoorsOwnDriver", Stage::chat, internalUart},
};

class CallerHangsUp : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(CallerHangsUp, AndTheDoorEndsThroughItsExitHandler) {
    const Stage stage = GetParam().stage;
    const Board board(Files(stage == Stage::ripProbe ? ansiCaller : ripCaller, GetParam().driver, stage == Stage::screenFile));
    BoardSession session(board);
    PtySysop& sysop = session.sysop;
    CallerEnd& caller = session.caller;
    ASSERT_TRUE(sysop.Started());
    const std::string menu = SourceFile("demo/tolvane.rip");
    const std::string paging = SourceFile("demo/page.rip");

    switch (stage) {
        case Stage::ripProbe: ASSERT_TRUE(caller.WaitFor(ripQuery)); break;
        case Stage::screenFile:
            ASSERT_TRUE(caller.ReadUntil([&] { return caller.received.size() >= 4096; }));
            break;
        case Stage::page:
            ASSERT_TRUE(caller.WaitFor(menu));
            caller.Send("p");
            ASSERT_TRUE(caller.WaitFor(paging));
            break;
        case Stage::chat:
            ASSERT_TRUE(caller.WaitFor(menu));
            caller.Send("p");
            ASSERT_TRUE(caller.WaitFor(paging));
            sysop.Type(" ");  // the sysop answers the page
            // The chat screen, then the cleared screen of the chat.
            ASSERT_TRUE(caller.ReadUntil(
                [&] {
                    for (const char* chat : {"demo/tv0.rip", "demo/tv1.rip", "demo/tv2.rip"}) {
                        const std::size_t shown = caller.received.find(SourceFile(chat));
                        if (shown != std::string::npos && caller.received.find("\x1b[2J", shown) != std::string::npos)
                            return true;
                    }
                    return false;
                },
                slowEndWithin))
                << "no chat";
            caller.Send("hello\r");
            ASSERT_TRUE(caller.WaitFor("hello\r\n"));
            break;
    }
    caller.HangUp();
    // Every wait of the ring cycle watches the carrier: the sysop does not hear the rest of it.
    ExpectOrderlyEnd(sysop, stage == Stage::page ? pageEndWithin : endWithin);
}

INSTANTIATE_TEST_SUITE_P(Stages, CallerHangsUp, ::testing::ValuesIn(hangUpCases),
                         [](const ::testing::TestParamInfo<HangUpCase>& info) { return std::string(info.param.name); });

// A caller who types far more than the line's receive queue holds (the door takes it at its key
// pace) and then hangs up or resets the connection: the hang-up drops the carrier at once, as a
// modem's DCD does, however much input is still queued.
enum class HangUpHow { close, reset };
struct TypeAheadCase {
    const char* name;
    CommPath path;
    HangUpHow how;
    bool atThePage;
};
constexpr TypeAheadCase typeAheadCases[] = {
    {"FossilCloseAtTheMenu", CommPath::fossil, HangUpHow::close, false},
    {"FossilResetAtTheMenu", CommPath::fossil, HangUpHow::reset, false},
    {"FossilCloseDuringThePage", CommPath::fossil, HangUpHow::close, true},
    {"UartCloseAtTheMenu", CommPath::uart, HangUpHow::close, false},
    {"UartResetAtTheMenu", CommPath::uart, HangUpHow::reset, false},
    {"UartResetDuringThePage", CommPath::uart, HangUpHow::reset, true},
};
constexpr std::size_t typedAheadBytes = 100'000;
constexpr auto hungUpEndWithin = 1s;

class TypedAheadHangUp : public ::testing::TestWithParam<TypeAheadCase> {};

TEST_P(TypedAheadHangUp, EndsTheDoorAtOnce) {
    const TypeAheadCase& c = GetParam();
    BoardFiles files = BoardFilesFor(c.path);
    files.caller.graphics = "RIP";
    const Board board(files);
    DoorRun door;
    CallerEnd caller;
    DoorStart start;
    start.board = &board;
    ASSERT_TRUE(door.StartOnLoopback(start, caller));
    ASSERT_TRUE(caller.WaitFor(SourceFile("demo/tolvane.rip")));
    if (c.atThePage) {
        caller.Send("p");
        ASSERT_TRUE(caller.WaitFor(SourceFile("demo/page.rip")));
    }
    // Keys the menu and the page take and throw away, sent as fast as the connection takes them.
    const std::string keys(typedAheadBytes, 'z');
    std::size_t sent = 0;
    for (const Clock::time_point deadline = Clock::now() + startWithin; sent < keys.size() && Clock::now() < deadline;) {
        const ssize_t n = ::send(caller.fd, keys.data() + sent, keys.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) sent += static_cast<std::size_t>(n);
        pollfd p{caller.fd, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
    ASSERT_EQ(sent, keys.size()) << "the connection took the keys";
    std::this_thread::sleep_for(200ms);  // the door's queue fills
    if (c.how == HangUpHow::reset) {
        const linger abort{1, 0};  // close sends a reset
        ASSERT_EQ(::setsockopt(caller.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    }
    ::close(caller.fd);
    caller.fd = -1;
    const Clock::time_point hungUp = Clock::now();
    EXPECT_EQ(door.WaitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(endWithin)), 0);
    EXPECT_LT(Clock::now() - hungUp, hungUpEndWithin);
}

INSTANTIATE_TEST_SUITE_P(Drivers, TypedAheadHangUp, ::testing::ValuesIn(typeAheadCases),
                         [](const ::testing::TestParamInfo<TypeAheadCase>& info) { return std::string(info.param.name); });

// A screen with no line end in it, far longer than anything the caller takes (2 GiB, a sparse
// file): a hang-up while it is sent ends the door at once on either driver, not when the file is
// read to its end.
class HangUpDuringAnEndlessLine : public ::testing::TestWithParam<CommPath> {};

TEST_P(HangUpDuringAnEndlessLine, EndsTheDoorAtOnce) {
    BoardFiles files = BoardFilesFor(GetParam());
    files.caller.graphics = "RIP";
    files.menu = "R";
    const Board board(files);
    ASSERT_EQ(::truncate((board.Path() + "/tolvane.rip").c_str(), 2LL << 30), 0);
    DoorRun door;
    CallerEnd caller;
    DoorStart start;
    start.board = &board;
    ASSERT_TRUE(door.StartOnLoopback(start, caller));
    ASSERT_TRUE(caller.ReadUntil([&] { return caller.received.size() >= 64 * 1024; })) << "the screen is on its way";
    caller.HangUp();
    const Clock::time_point hungUp = Clock::now();
    EXPECT_EQ(door.WaitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(endWithin)), 0);
    EXPECT_LT(Clock::now() - hungUp, hungUpEndWithin);
    const std::string log = FileBytes(board.Path() + "/tolvane.log");
    EXPECT_NE(log.find(": end: carrier lost\n"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Drivers, HangUpDuringAnEndlessLine, ::testing::Values(CommPath::fossil, CommPath::uart),
                         [](const ::testing::TestParamInfo<CommPath>& info) { return std::string(CommPathName(info.param)); });

// A board whose line setting names nothing the door can open: the door ends as on a lost carrier,
// and its log says why, not only that the carrier was lost.
TEST(DoorEnds, ALineThatCannotBeOpenedIsNamedInTheLog) {
    const Board board(BoardFilesFor(CommPath::fossil));
    DoorRun door;
    DoorStart start;
    start.board = &board;
    start.environment = {"TOLVANE_COM1=fd:99"};
    ASSERT_TRUE(door.Start(start));
    EXPECT_EQ(door.WaitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(endWithin)), 0);
    const std::string log = FileBytes(board.Path() + "/tolvane.log");
    const std::size_t why = log.find(": COM1 (fd:99): descriptor 99 is not open\n");
    EXPECT_NE(why, std::string::npos) << log;
    EXPECT_LT(why, log.find(": end: carrier lost\n")) << log;
}

class CallerStopsReading : public ::testing::TestWithParam<Driver> {};

TEST_P(CallerStopsReading, AndCountsAsGoneOnceNothingMoves) {
    const Board board(Files(ripCaller, GetParam(), true));
    BoardSession session(board, {.doorSendBuffer = 4096});
    PtySysop& sysop = session.sysop;
    CallerEnd& caller = session.caller;
    ASSERT_TRUE(sysop.Started());
    // Nothing is read from the line at all; the screen file fills every queue on the way.
    ExpectOrderlyEnd(sysop, slowEndWithin);
    EXPECT_TRUE(caller.WaitForEnd(endWithin));
}

INSTANTIATE_TEST_SUITE_P(Drivers, CallerStopsReading, ::testing::Values(fossil, internalUart),
                         DriverName);

// The door's resident memory in bytes, from the kernel's account of the process.
std::size_t ResidentBytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

// A telnet caller who sends option requests in a stream and reads only a little: the same
// request again and again, or requests that each want an answer (it changes its mind every time).
// The door must neither queue answers without end nor stop serving the caller once it reads again.
struct FloodCase {
    const char* name;
    std::string requests;  // sent over and over
};
const FloodCase floodCases[] = {
    {"TheSameRequests", [] {
         std::string all;
         for (int option = 40; option < 240; ++option) all += std::string{'\xff', '\xfd', static_cast<char>(option)};
         return all;
     }()},
    {"RequestsThatEachWantAnAnswer", std::string("\xff\xfd\x28\xff\xfe\x28")},
};

class NegotiationFlood : public ::testing::TestWithParam<FloodCase> {};

TEST_P(NegotiationFlood, WithASlowReaderKeepsTheDoorSmallAndServing) {
    constexpr std::size_t residentLimit = 32u << 20;
    constexpr auto floodFor = 3s;
    constexpr std::size_t readPerSlice = 512;
    const Board board(Files(ansiCaller));
    BoardSession session(board, {.lineOptions = ",telnet", .doorSendBuffer = 4096});
    PtySysop& sysop = session.sysop;
    CallerEnd& caller = session.caller;
    ASSERT_TRUE(sysop.Started());
    caller.Send("\r");  // no answer to the RIP query
    ASSERT_TRUE(caller.WaitFor(prompt));
    ::fcntl(caller.fd, F_SETFL, ::fcntl(caller.fd, F_GETFL) | O_NONBLOCK);

    std::string flood;
    while (flood.size() < 4096) flood += GetParam().requests;
    std::size_t sent = 0, peakResident = 0;
    const Clock::time_point floodEnd = Clock::now() + floodFor;
    Clock::time_point nextRead = Clock::now();
    while (Clock::now() < floodEnd && !sysop.Exited() && peakResident < residentLimit) {
        pollfd room{caller.fd, POLLOUT, 0};
        if (::poll(&room, 1, 1) == 1 && (room.revents & POLLOUT) != 0)
            if (const ssize_t n = ::send(caller.fd, flood.data(), flood.size(), MSG_NOSIGNAL); n > 0)
                sent += static_cast<std::size_t>(n);
        if (Clock::now() >= nextRead) {
            nextRead = Clock::now() + 10ms;
            char buffer[readPerSlice];
            if (const ssize_t got = ::read(caller.fd, buffer, sizeof buffer); got > 0)
                caller.received.append(buffer, static_cast<std::size_t>(got));
            peakResident = std::max(peakResident, ResidentBytes(sysop.Pid()));
        }
        sysop.Pump(0);
        sysop.WaitForExit(0ms);
    }
    EXPECT_LT(peakResident, residentLimit) << sent << " bytes sent";
    ASSERT_FALSE(sysop.Exited()) << sysop.ScreenText();

    // The caller reads again and presses a key behind the flood: it is answered at once, not by
    // the stall limit.
    bool keySent = false;
    caller.ReadUntil(
        [&] {
            if (!keySent) keySent = ::send(caller.fd, " ", 1, MSG_NOSIGNAL) == 1;
            return false;
        },
        endWithin);
    EXPECT_TRUE(keySent);
    ExpectOrderlyEnd(sysop);
    EXPECT_EQ(ScreenAsOneLine(sysop).find("Carrier Dropped"), std::string::npos) << sysop.ScreenText();
}

INSTANTIATE_TEST_SUITE_P(Floods, NegotiationFlood, ::testing::ValuesIn(floodCases),
                         [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

// Every signal whose default action would end the door: the board's hang-up and termination, the
// sysop's interrupt and quit keys, a CPU or file size limit, timers and user signals nobody set.
struct SignalCase {
    const char* name;
    int number;
};
const SignalCase endingSignals[] = {
    {"Hangup", SIGHUP},      {"Terminate", SIGTERM}, {"Interrupt", SIGINT},     {"Quit", SIGQUIT},
    {"User1", SIGUSR1},      {"User2", SIGUSR2},     {"Alarm", SIGALRM},        {"CpuLimit", SIGXCPU},
    {"FileSizeLimit", SIGXFSZ}, {"VirtualTimer", SIGVTALRM}, {"ProfilingTimer", SIGPROF}, {"Poll", SIGPOLL},
    {"Power", SIGPWR},       {"RealTime", SIGRTMIN}, {"LastRealTime", SIGRTMAX},
};

class BoardSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(BoardSignals, EndTheDoorWaitingForAKey) {
    const Board board(Files(ansiCaller));
    BoardSession session(board);
    PtySysop& sysop = session.sysop;
    CallerEnd& caller = session.caller;
    ASSERT_TRUE(sysop.Started());
    caller.Send("\r");  // a terminal that does not answer the RIP query
    ASSERT_TRUE(caller.WaitFor(prompt));
    ASSERT_EQ(::kill(sysop.Pid(), GetParam().number), 0);
    ExpectOrderlyEnd(sysop);
    EXPECT_TRUE(caller.WaitForEnd(endWithin));
    EXPECT_EQ(caller.At("!|*"), std::string::npos) << "no RIP reset for an ANSI terminal";
}

INSTANTIATE_TEST_SUITE_P(Signals, BoardSignals, ::testing::ValuesIn(endingSignals),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// A termination request while a large screen is on its way to a caller who reads it all: the end
// comes at once, through the exit handler, on either driver (the internal one sends from its
// interrupt routine).
class SignalDuringAScreen : public ::testing::TestWithParam<Driver> {};

TEST_P(SignalDuringAScreen, EndsTheDoorWithinASecond) {
    constexpr auto within = 1s;
    const Board board(Files(ripCaller, GetParam(), true));
    BoardSession session(board);
    PtySysop& sysop = session.sysop;
    CallerEnd& caller = session.caller;
    ASSERT_TRUE(sysop.Started());
    ASSERT_TRUE(caller.ReadUntil([&] { return caller.received.size() >= 4096; }));
    const Clock::time_point sent = Clock::now();
    ASSERT_EQ(::kill(sysop.Pid(), SIGTERM), 0);
    caller.ReadUntil([&] { return false; }, 2 * within);  // the caller keeps reading
    const auto took = Clock::now() - sent;
    ExpectOrderlyEnd(sysop);
    EXPECT_LT(took, within) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_LT(caller.received.size(), bigScreenBytes) << "the screen was sent to its end first";
    EXPECT_TRUE(caller.WaitForEnd(endWithin));
    EXPECT_TRUE(caller.received.ends_with("\r\n!|*\r\n")) << "a RIP terminal is reset however the door ends";
}

INSTANTIATE_TEST_SUITE_P(Drivers, SignalDuringAScreen, ::testing::Values(fossil, internalUart),
                         DriverName);

TEST(DoorEnds, WhenTheCallersTtyGoesAway) {
    const Board board(Files(ansiCaller));
    int master = -1, slave = -1;
    char slaveName[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, slaveName, nullptr, nullptr), 0);
    // The door opens the device by its name, as a serial port. The test's own descriptor of it
    // keeps the master readable until then.
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    PtySysop sysop({{DoorBinary()}, {"TERM=linux", "TOLVANE_COM1=" + std::string(slaveName)}, board.Path(), {}});
    ASSERT_TRUE(sysop.Started());
    CallerEnd caller(master);
    caller.alongside = Draining(sysop);
    ASSERT_TRUE(caller.WaitFor(prompt)) << sysop.ScreenText();
    caller.HangUp();  // the modem's side is gone: the tty hangs up
    ExpectOrderlyEnd(sysop);
    ::close(slave);
}

// The sysop's terminal stops taking output (Scroll Lock, XOFF, a window nobody reads) while the
// door waits for its caller's key. The door must not wait for the terminal: it answers the key,
// notices the hang-up and the board's signal within a second, and the terminal, once it takes
// output again, is as it was.
enum class WhileHeld { callerKey, callerHangsUp, terminate };
struct HeldCase {
    const char* name;
    WhileHeld event;
};
constexpr HeldCase heldCases[] = {
    {"TheCallersKey", WhileHeld::callerKey},
    {"TheCallerHangsUp", WhileHeld::callerHangsUp},
    {"TheBoardTerminates", WhileHeld::terminate},
};

class TerminalOnHold : public ::testing::TestWithParam<HeldCase> {};

TEST_P(TerminalOnHold, TheDoorGoesOnWithoutIt) {
    constexpr auto heldFor = 1500ms;  // the status line's clock ticks on meanwhile
    constexpr auto within = 1s;
    const Board board(Files(ansiCaller));
    BoardSession session(board, {.environment = {"TERM=xterm"}});  // an alternate screen to leave again
    PtySysop& sysop = session.sysop;
    CallerEnd& caller = session.caller;
    ASSERT_TRUE(sysop.Started());
    caller.Send("\r");  // no answer to the RIP query
    ASSERT_TRUE(caller.WaitFor(prompt));
    ASSERT_TRUE(sysop.AlternateScreen());

    sysop.HoldOutput(true);
    caller.ReadUntil([] { return false; }, heldFor);
    ASSERT_FALSE(sysop.Exited());
    const Clock::time_point asked = Clock::now();
    switch (GetParam().event) {
        case WhileHeld::callerKey: caller.Send(" "); break;
        case WhileHeld::callerHangsUp: caller.HangUp(); break;
        case WhileHeld::terminate: ASSERT_EQ(::kill(sysop.Pid(), SIGTERM), 0); break;
    }
    const bool ended = sysop.WaitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(2 * within));
    const auto took = Clock::now() - asked;
    ASSERT_TRUE(ended) << "the door waits for its terminal";
    EXPECT_LT(took, within) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(sysop.ExitCode(), 0);
    EXPECT_TRUE(NoProcessOfTheDoorLeft(sysop.Pid()));
    if (caller.fd >= 0) {
        EXPECT_TRUE(caller.WaitForEnd(endWithin));
    }

    sysop.HoldOutput(false);
    sysop.Pump(100);
    EXPECT_TRUE(SameTerminalModes(sysop.InitialModes(), sysop.CurrentModes()));
    EXPECT_FALSE(sysop.AlternateScreen());
    EXPECT_TRUE(sysop.CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Events, TerminalOnHold, ::testing::ValuesIn(heldCases),
                         [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

TEST(DoorEnds, WhenTheSysopsTerminalGoesAway) {
    const Board board(Files(ansiCaller));
    BoardSession session(board);
    PtySysop& sysop = session.sysop;
    CallerEnd& caller = session.caller;
    ASSERT_TRUE(sysop.Started());
    caller.Send("\r");
    ASSERT_TRUE(caller.WaitFor(prompt));
    sysop.CloseTerminal();  // the sysop's window is closed: the session gets a hang-up
    ASSERT_TRUE(sysop.WaitForExit(endWithin));
    EXPECT_EQ(sysop.ExitCode(), 0);
    EXPECT_TRUE(NoProcessOfTheDoorLeft(sysop.Pid()));
    EXPECT_TRUE(caller.WaitForEnd(endWithin));
}

// A sysop who starts the door in the background of a job-control shell: the door is not in its
// terminal's foreground, so it may not take the terminal (that would stop it); it keeps its screen
// in memory, serves its caller, says so in its log and leaves the terminal alone.
TEST(DoorEnds, StartedInTheBackgroundItServesItsCallerWithoutTheTerminal) {
    const Board board(Files(ansiCaller));
    BoardSession session(board, {.starter = {"/bin/sh", "-c", "set -m; \"$0\" & wait $!"}});
    PtySysop& sysop = session.sysop;
    CallerEnd& caller = session.caller;
    ASSERT_TRUE(sysop.Started());
    caller.Send("\r");  // no answer to the RIP query
    ASSERT_TRUE(caller.WaitFor(prompt)) << "the door never served its caller";
    caller.Send(" ");
    ASSERT_TRUE(sysop.WaitForExit(endWithin));
    EXPECT_EQ(sysop.ExitCode(), 0);
    EXPECT_EQ(sysop.Output(), "") << "nothing of the door on the terminal";
    EXPECT_TRUE(SameTerminalModes(sysop.InitialModes(), sysop.CurrentModes()));
    std::ifstream log(board.Path() + "/tolvane.log");
    std::ostringstream logText;
    logText << log.rdbuf();
    EXPECT_NE(logText.str().find("background"), std::string::npos) << logText.str();
}

// Runs the door in this (forked) process, in a session of its own without a terminal, as a BBS
// may start it: standard input and output are in and out, standard error goes nowhere.
[[noreturn]] void ExecDetachedDoor(const Board& board, const std::string& line, int in, int out,
                                   const std::vector<std::string>& environment = {}) {
    ::setsid();
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::signal(SIGPIPE, SIG_DFL);  // as a BBS leaves it; the door must take care itself
    ::setenv("TOLVANE_COM1", line.c_str(), 1);
    for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
    if (::chdir(board.Path().c_str()) != 0) ::_exit(126);
    const std::string binary = TOLVANE_BINARY;
    ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
}

// Waits up to within for the process (a child, or one this process adopted) to end and reaps it;
// one still running then is killed. Answers whether it ended in time; status is its wait status.
bool EndsWithin(pid_t pid, Clock::duration within, int& status) {
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd end{ended, POLLIN, 0};
    const int timeoutMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(within).count());
    const bool inTime = ended >= 0 && ::poll(&end, 1, timeoutMs) == 1;
    if (!inTime) ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    if (ended >= 0) ::close(ended);
    return inTime;
}

// The process is still running after the time given.
bool RunsFor(pid_t pid, Clock::duration time) {
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd end{ended, POLLIN, 0};
    const int timeoutMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(time).count());
    const bool running = ended >= 0 && ::poll(&end, 1, timeoutMs) == 0;
    if (ended >= 0) ::close(ended);
    return running;
}

std::string Described(int status) {
    return WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                               : "exit code " + std::to_string(WEXITSTATUS(status));
}

bool ExitedWithZero(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// A caller on the door's standard input and output that closes its end of the output pipe while
// a screen file is on its way: the write fails, as a dropped carrier, instead of killing the door
// with SIGPIPE.
TEST(DoorEnds, WhenThePipeToTheCallerBreaks) {
    const Board board(Files(ripCaller, fossil, true));
    int toDoor[2], fromDoor[2];
    ASSERT_EQ(::pipe2(toDoor, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromDoor, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ExecDetachedDoor(board, "stdio", toDoor[0], fromDoor[1]);
    ::close(toDoor[0]);
    ::close(fromDoor[1]);

    CallerEnd caller(fromDoor[0]);
    EXPECT_TRUE(caller.ReadUntil([&] { return caller.received.size() >= 4096; }, startWithin))
        << "the screen file never came";
    caller.HangUp();

    int status = 0;
    EXPECT_TRUE(EndsWithin(pid, endWithin, status));
    EXPECT_TRUE(ExitedWithZero(status)) << Described(status);
    EXPECT_TRUE(NoProcessOfTheDoorLeft(pid));
    ::close(toDoor[1]);
}

// The board that started the door is killed while the door waits for its caller's key. The door
// ends as on a hang-up; with the setting off (a board that starts doors through a wrapper that
// exits) it keeps serving its caller.
struct BoardGone {
    const char* name;
    std::vector<std::string> environment;
    bool doorEnds;
};

class BoardKilled : public ::testing::TestWithParam<BoardGone> {};

TEST_P(BoardKilled, WhileTheDoorServesItsCaller) {
    constexpr auto stillServing = 500ms;
    // The door is adopted by this process when its board dies, so its end can be read here.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const Board board(Files(ansiCaller));
    SocketPairLine line;
    int doorPid[2];
    ASSERT_EQ(::pipe2(doorPid, O_CLOEXEC), 0);
    const pid_t boardPid = ::fork();
    ASSERT_GE(boardPid, 0);
    if (boardPid == 0) {
        const pid_t door = ::fork();
        if (door == 0) {
            ::fcntl(line.doorEnd, F_SETFD, 0);
            const int null = ::open("/dev/null", O_RDWR);
            ExecDetachedDoor(board, "fd:" + std::to_string(line.doorEnd), null, null, GetParam().environment);
        }
        if (::write(doorPid[1], &door, sizeof door) != sizeof door) ::_exit(1);
        for (;;) ::pause();
    }
    pid_t door = -1;
    ASSERT_EQ(::read(doorPid[0], &door, sizeof door), static_cast<ssize_t>(sizeof door));
    ::close(doorPid[0]);
    ::close(doorPid[1]);
    line.CloseDoorEnd();
    CallerEnd caller(line.callerEnd);
    ASSERT_TRUE(caller.Send("\r"));  // no answer to the RIP query
    EXPECT_TRUE(caller.WaitFor(prompt, startWithin));

    ::kill(boardPid, SIGKILL);
    ::waitpid(boardPid, nullptr, 0);
    int status = 0;
    if (GetParam().doorEnds) {
        EXPECT_TRUE(EndsWithin(door, endWithin, status)) << "the door outlived its board";
    } else {
        EXPECT_TRUE(RunsFor(door, stillServing)) << "the door ended with its board";
        ASSERT_TRUE(caller.Send(" "));
        EXPECT_TRUE(EndsWithin(door, endWithin, status));
    }
    EXPECT_TRUE(ExitedWithZero(status)) << Described(status);
    EXPECT_TRUE(caller.WaitForEnd(endWithin));
}

INSTANTIATE_TEST_SUITE_P(Settings, BoardKilled,
                         ::testing::Values(BoardGone{"TheDoorEnds", {}, true},
                                           BoardGone{"SettingOff", {"TOLVANE_END_WITH_BOARD=off"}, false}),
                         [](const ::testing::TestParamInfo<BoardGone>& info) { return std::string(info.param.name); });
}  // namespace
