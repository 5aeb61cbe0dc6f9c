// DOOR32.SYS as the boards that hand over their caller's connection write it, with the
// descriptor it names handed over as a board hands it (open across exec).
#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include "config/command_line.h"
#include "support/drop_file_test.h"
#include "platform/dos/parameters.h"
#include "platform/host/host_line.h"
#include "platform/host/host_line_setting.h"
#include "platform/pc/com_lines.h"
#include "support/line_test.h"

namespace {
// The tests write door32.sys while the reader opens DOOR32.SYS, so they also rely on a drop file
// being found whatever the case of its name.
const DropFileFormat door32{boardDoor32, "door32.sys", "door32_remote.sys"};
const DropFileFormat doorSys{boardDoorSys, "DOOR.SYS", "door_sys_remote.sys"};

struct Door32Test : LineTest {
    int callerEnd = -1;

    // One end of a socket pair as the board hands it over: not closed on exec.
    int HandedSocket() {
        // Without SOCK_CLOEXEC both ends stay open across exec, which is the mark of a handed
        // descriptor; one that closes on exec is refused as the door's own.
        int ends[2] = {-1, -1};
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        Keep(ends[0]);
        callerEnd = Keep(ends[1]);
        // A read with nothing waiting returns at once instead of hanging the test. The flag
        // belongs to this end alone, so the flags of the handed end are untouched.
        fcntl(callerEnd, F_SETFL, O_NONBLOCK);
        return ends[0];
    }
    Lines Sample(int handle) { return Edited(SampleLines(door32), {{2, std::to_string(handle)}}); }
    std::string HandedLine(int fd) { return "fd:" + std::to_string(fd); }
};

// One good file is read as it stands, then again with a line or two changed, and each check looks
// at the door state that follows from the change. Minutes of 1440 come out as 999, while -10
// passes through because only the upper end is capped. An emulation outside 0 to 4 falls back to
// plain text, and a node that is 0 or, like 256, too large for a byte leaves node 1.
TEST_F(Door32Test, ReadsTheElevenLines) {
    const int handle = HandedSocket();
    struct Case {
        const char* name;
        std::vector<LineEdit> edits;
        void (*check)();
    };
    const Case cases[] = {
        {"as the board wrote it", {},
         [] {
             EXPECT_EQ(door.userFirstName, "MARY");
             // Only the first word becomes the first name; the remaining words run together
             // without a blank.
             EXPECT_EQ(door.userLastName, "ANNWHITFIELD");
             EXPECT_EQ(door.baudRate, 38400);
             EXPECT_EQ(door.bbsName, "Harbor Lights BBS 3.20");
             EXPECT_EQ(door.securityLevel, 30);
             EXPECT_EQ(door.minutesAllowed, 45);
             EXPECT_EQ(door.graphicsMode, graphicsAnsiColour);
             // ReadDoor32Sys sets the graphics mode but not userAnsi, so this covers a step
             // outside the reader.
             EXPECT_TRUE(door.userAnsi);
             EXPECT_EQ(door.nodeNumber, 3);
             EXPECT_FALSE(door.localMode);
         }},
        {"speed above 16 bits kept whole", {{3, "115200"}}, [] { EXPECT_EQ(door.baudRate, 115200); }},
        {"BBS name cut to its field", {{4, std::string(100, 'b')}}, [] { EXPECT_EQ(door.bbsName, std::string(71, 'b')); }},
        {"empty real name: the handle", {{6, ""}},
         [] { EXPECT_EQ(door.userFirstName, "TIDEPOOL"); EXPECT_EQ(door.userLastName, ""); }},
        {"blank real name: the handle", {{6, "   "}}, [] { EXPECT_EQ(door.userFirstName, "TIDEPOOL"); }},
        {"both names empty", {{6, ""}, {7, ""}}, [] { EXPECT_EQ(door.userFirstName, ""); }},
        {"minutes capped at MAXTIME", {{9, "1440"}}, [] { EXPECT_EQ(door.minutesAllowed, 999); }},
        {"negative minutes stay", {{9, "-10"}}, [] { EXPECT_EQ(door.minutesAllowed, -10); }},
        {"emulation 0: plain text", {{10, "0"}},
         [] { EXPECT_EQ(door.graphicsMode, graphicsPlainText); EXPECT_FALSE(door.userAnsi); }},
        {"emulation 2: AVATAR as ANSI", {{10, "2"}}, [] { EXPECT_EQ(door.graphicsMode, graphicsAnsiColour); }},
        {"emulation 3: RIP", {{10, "3"}}, [] { EXPECT_EQ(door.graphicsMode, graphicsRip); }},
        {"emulation 4: all graphics", {{10, "4"}}, [] { EXPECT_EQ(door.graphicsMode, graphicsAnsiColour); }},
        {"emulation 5: plain text", {{10, "5"}}, [] { EXPECT_EQ(door.graphicsMode, graphicsPlainText); }},
        {"emulation -1: plain text", {{10, "-1"}}, [] { EXPECT_EQ(door.graphicsMode, graphicsPlainText); }},
        {"emulation not a number: plain text", {{10, "ANSI"}}, [] { EXPECT_EQ(door.graphicsMode, graphicsPlainText); }},
        {"node 12", {{11, "12"}}, [] { EXPECT_EQ(door.nodeNumber, 12); }},
        {"node 0 leaves node 1", {{11, "0"}}, [] { EXPECT_EQ(door.nodeNumber, 1); }},
        {"node 256 leaves node 1", {{11, "256"}}, [] { EXPECT_EQ(door.nodeNumber, 1); }},
        {"no node", {{11, ""}}, [] { EXPECT_EQ(door.nodeNumber, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        ReadLinesAs(door32, Edited(Sample(handle), c.edits));
        EXPECT_EQ(ScreenText(), "Opening \"DOOR32.SYS\".");
        c.check();
    }
}

TEST_F(Door32Test, LineFeedsAloneEndTheLinesToo) {
    const int handle = HandedSocket();
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(lineEnd));
        ResetEverything();
        std::string text;
        for (const std::string& line : Sample(handle)) text += line + lineEnd;
        WriteTestFile("door32.sys", text);
        UseBoard(boardDoor32);
        ASSERT_EQ(ReadDropFileAsProgram(), 0);
        EXPECT_EQ(door.userFirstName, "MARY");
        EXPECT_EQ(door.nodeNumber, 3);
        EXPECT_EQ(HostLineValue(1), HandedLine(handle));
    }
}

TEST_F(Door32Test, ShortFilesLeaveTheMissingLinesEmpty) {
    const int handle = HandedSocket();
    const struct {
        std::size_t lines;
        std::uint8_t graphics;
        std::int16_t minutes;
        const char* first;
    } cases[] = {{10, graphicsAnsiColour, 45, "MARY"}, {9, graphicsPlainText, 45, "MARY"}, {8, graphicsPlainText, 0, "MARY"},
                 {5, graphicsPlainText, 0, ""}, {2, graphicsPlainText, 0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        ResetEverything();
        ReadLinesAs(door32, FirstLines(Sample(handle), c.lines));
        EXPECT_EQ(ScreenText(), "Opening \"DOOR32.SYS\".");
        EXPECT_EQ(door.graphicsMode, c.graphics);
        EXPECT_EQ(door.minutesAllowed, c.minutes);
        EXPECT_EQ(door.userFirstName, c.first);
        EXPECT_EQ(door.nodeNumber, 1);
        EXPECT_FALSE(door.localMode);
    }
}

// Comm type 0 is the console, unless the sysop named the port's line; types 1 and 2 are the
// descriptor the board handed over, unless the sysop named a line, which wins.
TEST_F(Door32Test, CommTypeAndHandleChooseThePortsLine) {
    int master = -1, tty = -1;
    ASSERT_EQ(openpty(&master, &tty, nullptr, nullptr, nullptr), 0);
    Keep(master);
    Keep(tty);
    // Clears close-on-exec, so that the tty counts as handed over by the board.
    fcntl(tty, F_SETFD, 0);
    const int socket = HandedSocket();
    // Local needs both comm type 0 and an unset variable: a handle beside type 0 is ignored, and
    // stdio in the variable makes the caller remote. For types 1 and 2 a set variable is taken
    // before the handle is looked at, so even handle 0 passes then.
    const struct {
        const char* name;
        const char* commType;
        int handle;
        const char* variable;  // nullptr: unset
        bool local;
        std::string line;  // what the port's line is then
    } cases[] = {
        {"local at the console", "0", -1, nullptr, true, ""},
        {"local with a handle", "0", socket, nullptr, true, ""},
        {"a board on standard I/O", "0", -1, "stdio", false, "stdio"},
        {"serial on a handed tty", "1", tty, nullptr, false, HandedLine(tty)},
        {"telnet on a handed socket", "2", socket, nullptr, false, HandedLine(socket)},
        {"blanks around the type", " 2 ", socket, nullptr, false, HandedLine(socket)},
        {"the sysop's line wins", "2", socket, "listen:2323", false, "listen:2323"},
        {"the sysop's line wins over no handle", "2", 0, "stdio", false, "stdio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        if (c.variable != nullptr)
            SetLine(1, c.variable);
        else
            unsetenv("TOLVANE_COM1");
        ReadLinesAs(door32, Edited(SampleLines(door32), {{1, c.commType}, {2, std::to_string(c.handle)}}));
        EXPECT_EQ(ScreenText(), "Opening \"DOOR32.SYS\".");
        EXPECT_EQ(door.localMode, c.local);
        EXPECT_EQ(HostLineValue(1), c.line);
    }
}

TEST_F(Door32Test, HandedSocketCarriesTheCallerAndStaysTheBoards) {
    const int handle = HandedSocket();
    // Status flags belong to the open socket, which the board shares; a mode the door set and left
    // behind would change the board's own reads and writes.
    const int flags = fcntl(handle, F_GETFL);
    ReadLinesAs(door32, Sample(handle));
    ASSERT_TRUE(OpenComLine(1)) << ComLines().problem(1);
    ASSERT_TRUE(ComLines().writeByte(1, 'x'));
    ASSERT_TRUE(FlushComLine(1));
    EXPECT_EQ(ReadWaiting(callerEnd), "x");
    CloseAllHostLines();
    // F_GETFD fails on a closed descriptor, so an answer of 0 or more means the board's socket
    // outlived the door's use of it.
    EXPECT_GE(fcntl(handle, F_GETFD), 0) << "never closed";
    EXPECT_EQ(fcntl(handle, F_GETFL), flags);
    ResetEverything();
    EXPECT_EQ(HostLineValue(1), "") << "forgotten at power-on";
}

// Whatever the board wrote, the door reports it and ends; it never writes to a file that is not
// the caller's, nor waits on one.
TEST_F(Door32Test, BadCommTypeOrHandleIsReportedAndEnds) {
    const std::string fileName = TestDirectory() + "/not-a-line";
    const int file = Keep(open(fileName.c_str(), O_RDWR | O_CREAT, 0600));
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(pipe(pipeEnds), 0);
    Keep(pipeEnds[0]);
    Keep(pipeEnds[1]);
    int ownEnds[2] = {-1, -1};  // the door's own: closed on exec, so never handed to it
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ownEnds), 0);
    Keep(ownEnds[0]);
    Keep(ownEnds[1]);
    // The kernel hands out the lowest free number, so one 100 above a fresh descriptor is not
    // open: if dup returns 9, the case uses 109.
    const int closed = Keep(dup(file)) + 100;
    const std::string bad = "ERROR: DOOR32.SYS line 1: comm type ";
    const std::string set = "; set TOLVANE_COM1";
    const struct {
        const char* name;
        const char* commType;
        std::string handle;
        std::string message;
    } cases[] = {
        {"comm type 3", "3", "5", bad + "\"3\" is not 0, 1 or 2"},
        {"comm type 12", "12", "5", bad + "\"12\" is not 0, 1 or 2"},
        {"comm type a word", "telnet", "5", bad + "\"telnet\" is not 0, 1 or 2"},
        {"no comm type", "", "5", bad + "\"\" is not 0, 1 or 2"},
        {"handle 0", "2", "0", "ERROR: DOOR32.SYS line 2: handle 0 is no line; set TOLVANE_COM1"},
        {"handle -1", "1", "-1", "ERROR: DOOR32.SYS line 2: handle -1 is no line; set TOLVANE_COM1"},
        {"no handle", "2", "", "ERROR: DOOR32.SYS line 2: \"\" is no handle; set TOLVANE_COM1"},
        {"a handle that is no number", "2", "3abc", "ERROR: DOOR32.SYS line 2: \"3abc\" is no handle; set TOLVANE_COM1"},
        {"a descriptor not open", "2", std::to_string(closed),
         "ERROR: DOOR32.SYS line 2: handle " + std::to_string(closed) + " is not open" + set},
        {"a file", "2", std::to_string(file),
         "ERROR: DOOR32.SYS line 2: handle " + std::to_string(file) + " is not a socket or a tty" + set},
        {"a pipe", "1", std::to_string(pipeEnds[1]),
         "ERROR: DOOR32.SYS line 2: handle " + std::to_string(pipeEnds[1]) + " is not a socket or a tty" + set},
        {"a socket of the door's own", "2", std::to_string(ownEnds[0]),
         "ERROR: DOOR32.SYS line 2: handle " + std::to_string(ownEnds[0]) + " is the door's own" + set},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        UseBoard(boardDoor32);
        WriteTestFile("door32.sys", DosText(Edited(SampleLines(door32), {{1, c.commType}, {2, c.handle}})));
        // The abort ends with 0, the same code a good read gives, so the screen text and the bells
        // have to tell the two apart.
        EXPECT_EQ(ReadDropFileAsProgram(), 0);
        EXPECT_EQ(ScreenText(), "Opening \"DOOR32.SYS\".\n" + c.message);
        EXPECT_EQ(BellCount(), 4);
        EXPECT_EQ(HostLineValue(1), "");
    }
    // The offset of the end is the file's size, so 0 means it is still empty.
    EXPECT_EQ(lseek(file, 0, SEEK_END), 0) << "nothing was written to the file";
}

// A board's node in its drop file (DOOR.SYS line 4, DOOR32.SYS line 11), unless /N gave one.
TEST_F(Door32Test, TheBoardsNodeUnlessTheCommandLineGivesOne) {
    const int handle = HandedSocket();
    // A /N switch beats the board's number even as /N0, which comes out as node 1 and not as 7. A
    // bare 4 is the local logon's number and no switch, so the board's 7 stands.
    const struct {
        const char* name;
        const DropFileFormat* format;
        int line;
        std::vector<std::string> parameters;
        std::uint8_t node;
    } cases[] = {
        {"DOOR.SYS node 7", &doorSys, 4, {}, 7},
        {"DOOR.SYS node 7 under /N2", &doorSys, 4, {"/N2"}, 2},
        {"DOOR32.SYS node 7", &door32, 11, {}, 7},
        {"DOOR32.SYS node 7 under /n2", &door32, 11, {"/n2"}, 2},
        {"DOOR32.SYS node 7 under /N0", &door32, 11, {"/N0"}, 1},
        {"DOOR32.SYS node 7 with a local logon's number", &door32, 11, {"4"}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        SetProgramParameters(c.parameters);
        // The switches have to be applied before the read, because they decide whether the board's
        // node is taken.
        ApplyCommandLine();
        Lines lines = Edited(SampleLines(*c.format), {{c.line, "7"}});
        if (c.format == &door32) lines = Edited(lines, {{2, std::to_string(handle)}});
        WriteTestFile(c.format->fileName, DosText(lines));
        // The state is filled in by hand as a start leaves it, with node 1 preset only where no /N
        // switch has already chosen the node.
        door.boardType = c.format->boardType;
        door.maxTime = 999;
        if (!NodeSwitch()) door.nodeNumber = 1;  // what start-up leaves
        door.comPort = 1;
        ASSERT_EQ(ReadDropFileAsProgram(), 0);
        EXPECT_EQ(door.nodeNumber, c.node);
    }
}
}  // namespace
