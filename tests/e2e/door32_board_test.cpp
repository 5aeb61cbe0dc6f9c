// The door as a Linux board of today runs it: the board accepts the caller's TCP connection,
// writes door32.sys naming the connection's descriptor and starts the door with that descriptor
// inherited, no TOLVANE_COMn, standard input and output on /dev/null and no controlling terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/caller_screen.h"
#include "support/door_run.h"
#include "support/pty_sysop.h"

namespace {
using namespace std::chrono_literals;
constexpr auto within = 20s;
constexpr int emulationAnsi = 1;
constexpr int emulationRip = 3;

// door32.sys as a board on Linux writes it (lower-case name, line feeds alone), naming the
// descriptor it hands the door.
std::string Door32Sys(int emulation, const std::string& descriptor) {
    const std::string lines[] = {"2", descriptor, "38400", "Harbor Lights BBS 3.20", "7",
                                 "Jane Caller", "jc", "50", "42", std::to_string(emulation), "5"};
    std::string file;
    for (const std::string& line : lines) file += line + "\n";
    return file;
}

// The board's node directory holds the door's files; the caller's connection is accepted on a
// loopback port of its own, the board keeps its end of it.
struct Door32Board {
    Board directory{{.controlFile = "BBSTYPE DOOR32\r\nFOSSIL\r\n", .dropFile = false}};
    CallerEnd caller;
    int connection = -1;  // the board's end, handed to the door

    Door32Board() { LoopbackConnection(connection, caller.fd); }
    ~Door32Board() {
        if (connection >= 0) close(connection);
    }
    // Written for the descriptor the door will have it as.
    void WriteDropFile(int emulation, int descriptor) const {
        directory.Write("door32.sys", Door32Sys(emulation, std::to_string(descriptor)));
    }
};

// The door started as the board's daemon starts it, with no controlling terminal, the line
// named by door32.sys alone.
bool StartDoor(DoorRun& door, const Door32Board& board, int emulation) {
    board.WriteDropFile(emulation, handedDescriptor);
    DoorStart start;
    start.board = &board.directory;
    start.line = board.connection;
    start.lineInDropFile = true;
    start.arguments = {"/P."};
    return door.Start(start);
}

bool NoDelay(int fd) {
    int on = 0;
    socklen_t size = sizeof on;
    return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 && on != 0;
}

TEST(Door32Board, AnAnsiCallerGetsTheProbeAndTheExplanationWithNoTelnetBytes) {
    Door32Board board;
    ASSERT_GE(board.connection, 0);
    const int flags = fcntl(board.connection, F_GETFL);
    DoorRun door;
    ASSERT_TRUE(StartDoor(door, board, emulationAnsi));
    CallerEnd& caller = board.caller;
    ASSERT_TRUE(caller.WaitFor("Press any key to continue:", within)) << caller.received;
    EXPECT_NE(caller.At("\x1b[!"), std::string::npos) << "the RIP probe";
    EXPECT_EQ(caller.At("\xFF"), std::string::npos) << "no telnet negotiation on a board's socket";
    CallerScreen screen;
    screen.Feed(caller.received);
    EXPECT_TRUE(screen.Shows("Tolvane v 1.0 requires RIP graphics."));

    // A key ends the door; the connection stays the board's, as the board had it.
    ASSERT_TRUE(caller.Send("k"));
    EXPECT_EQ(door.WaitForExit(within), 0);
    EXPECT_EQ(fcntl(board.connection, F_GETFL), flags);
    EXPECT_FALSE(NoDelay(board.connection)) << "the board's own setting back";
    const std::string back = "back at the board";
    ASSERT_EQ(send(board.connection, back.data(), back.size(), MSG_NOSIGNAL), static_cast<ssize_t>(back.size()));
    EXPECT_TRUE(caller.WaitFor(back, within)) << "the caller is still connected to the board";
}

TEST(Door32Board, ARipCallerGetsTheMenuWithoutAProbeAndHangingUpEndsTheDoor) {
    Door32Board board;
    ASSERT_GE(board.connection, 0);
    DoorRun door;
    ASSERT_TRUE(StartDoor(door, board, emulationRip));
    ASSERT_TRUE(board.caller.WaitFor(SourceFile("demo/tolvane.rip"), within)) << board.caller.received;
    EXPECT_EQ(board.caller.At("\x1b[!"), std::string::npos) << "RIP as the board says: no probe";
    board.caller.HangUp();
    EXPECT_EQ(door.WaitForExit(within), 0);
    EXPECT_GE(fcntl(board.connection, F_GETFD), 0);
}

// A board run in the sysop's terminal: the door draws its screen there, the caller, node and
// minutes of door32.sys on the status row.
TEST(Door32Board, TheStatusRowNamesTheCallerNodeAndMinutes) {
    Door32Board board;
    ASSERT_GE(board.connection, 0);
    board.WriteDropFile(emulationAnsi, board.connection);
    PtySysopOptions options{{DoorBinary(), "/P."}, {}, board.directory.Path(), {board.connection}};
    options.nullStandardIo = true;
    PtySysop sysop(options);
    ASSERT_TRUE(sysop.Started());
    ASSERT_TRUE(sysop.WaitFor([&] { return sysop.RowText(25).find("41:") != std::string::npos; }, within))
        << sysop.ScreenText();
    const std::string status = sysop.RowText(25);
    EXPECT_EQ(status.rfind("JANE CALLER", 0), 0u) << status;
    EXPECT_NE(status.find("Node 5"), std::string::npos) << status;
    board.caller.HangUp();
    ASSERT_TRUE(sysop.WaitForExit());
    EXPECT_EQ(sysop.ExitCode(), 0);
}
// A line 2 that is no handle: the sysop reads it as it stands, on standard error and in the log,
// whose end line carries the report once.
TEST(Door32Board, ALineTwoThatIsNoNumberIsQuotedAsItStands) {
    Door32Board board;
    board.directory.Write("door32.sys", Door32Sys(emulationAnsi, "3abc"));
    DoorRun door;
    DoorStart start;
    start.board = &board.directory;
    start.lineInDropFile = true;
    start.arguments = {"/P."};
    start.keepStandardError = true;
    ASSERT_TRUE(door.Start(start));
    EXPECT_EQ(door.WaitForExit(within), 0);
    const std::string report = "ERROR: DOOR32.SYS line 2: \"3abc\" is no handle; set TOLVANE_COM1";
    EXPECT_NE(door.StandardError().find(report + "\n"), std::string::npos) << door.StandardError();
    const std::string log = FileBytes(board.directory.Path() + "/tolvane.log");
    std::vector<std::string> events;  // without the time, node and caller
    for (std::size_t from = 0, end; (end = log.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = log.substr(from, end - from);
        events.push_back(line.substr(line.find(": ") + 2));
    }
    EXPECT_EQ(events, (std::vector<std::string>{report, "end: " + report}));
}
}  // namespace
