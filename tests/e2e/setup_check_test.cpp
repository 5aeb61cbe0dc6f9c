// `tolvane --check` at the sysop's terminal: the whole report on the shipped demo directories and
// on broken ones, its exit code, and that it opens nothing but the two files (no line, no sysop
// screen, no log).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/pty_sysop.h"
#include "support/scratch_directory.h"

namespace {
// The outcome of one --check run. The defaults stand for a run that did not start or did not end:
// -1 matches neither expected exit code and the report is empty, so a test comparing them fails
// instead of passing by accident.
struct CheckRun {
    int exitCode = -1;
    std::string report;  // with DIR for the board's directory
    // True only if the terminal modes after the exit equal those before the start and the
    // alternate screen is not left on.
    bool terminalAsItWas = false;
};

// Runs the door with --check first and the given arguments after it, waits for its exit, then
// rewrites what differs between machines, so that a test can compare the report with a fixed text.
// The board's directory must still exist when the run ends, because its path is resolved
// afterwards.
CheckRun RunCheck(const ScratchDirectory& board, std::vector<std::string> environment,
                  std::vector<std::string> arguments = {}) {
    std::vector<std::string> argv = {TOLVANE_BINARY, "--check"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    PtySysop sysop({argv, std::move(environment), board.Path(), {}});
    CheckRun run;
    // Nothing is read from a door that has not exited: its output could be incomplete and it has
    // no exit code yet.
    if (!sysop.Started() || !sysop.WaitForExit()) return run;
    run.exitCode = sysop.ExitCode();
    run.terminalAsItWas = SameTerminalModes(sysop.InitialModes(), sysop.CurrentModes()) && !sysop.AlternateScreen();
    std::string text = sysop.Output();
    // A terminal sends each line feed as CR LF. Erasing one character at the match takes the CR
    // and keeps the LF, so "a\r\nb" becomes "a\nb". A CR with no LF after it stays in the report
    // and would show up in a comparison.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    // The report is searched for the resolved path, since a temporary directory may be reached
    // through a symbolic link. The call throws if the directory is gone.
    const std::string directory = std::filesystem::canonical(board.Path()).string();
    // Each pass replaces one occurrence, and the loop ends because "DIR" has no slash in it and
    // cannot match the absolute path again.
    for (std::size_t at; (at = text.find(directory)) != std::string::npos;) text.replace(at, directory.size(), "DIR");
    run.report = text;
    return run;
}

bool LogWritten(const ScratchDirectory& board) { return std::filesystem::exists(board.Path() + "/tolvane.log"); }

// The door's six screens as shipped: --check looks at them too.
const std::vector<std::string> screenNames = {"tolvane.rip", "page.rip", "tv0.rip", "tv1.rip", "tv2.rip", "sysop.rip"};
// Puts the shipped screens into the board's directory. A test that leaves them out gets a "cannot
// be opened" problem for a missing screen and exit code 1, whatever else it sets up.
void WriteScreens(const ScratchDirectory& board) {
    for (const std::string& name : screenNames) board.Write(name, SourceFile("demo/" + name));
}

// Compared as a whole, so a changed word, column width or order of sections in the check's report
// must be changed here too. The text starts right after the opening parenthesis, without an empty
// first line, and ends with a line feed as the report does.
constexpr const char* demoReport = R"(Control file DIR/tolvane.ctl (LF line ends)
  BBSTYPE     LOCAL (board type 1)
  SYSOPFIRST  OSKEL
  SYSOPLAST   VARNEK
  BBSNAME     The Velmora BBS
  PAUSECODE   @PAUSE@
  MAXTIME     999
  PAGEWAIT    0: a page rings three cycles (18 seconds)
  STATUS      ON
  CHATSTYLE   SHARED: one line both sides type into
  STATFORE    7
  STATBACK    1
  COLOR       colours shown on the local screen
  COLOR1      no
  FOSSIL      no: the door's own UART driver
  COMPORT     1
  LOCKBAUD    0
  PORT1       3F8 4
  PORT2       2F8 3
  PORT3       3E8 4
  PORT4       2E8 3
Command line (none)
No drop file: the local logon asks the caller's name at the console (not asked here)
The caller
  name        (asked at the console)
  node        1
  minutes     120 (MAXTIME 999)
  graphics    3, ANSI; a start asks the terminal for RIP
  security    255
  speed       0
Local mode: a start opens no line
Log DIR/tolvane.log (--check writes nothing there)
Notes
  DIR/tolvane.ctl: LF line ends, as Linux boards write them; read as DOS text
The door would run.
)";

// No drop file is written and no environment is set: a LOCAL board needs neither a caller's file
// nor a line. The control file's LF line ends give a note, which leaves the exit code at 0.
TEST(SetUpCheck, TheDemoDirectoryWouldRunAsALocalLogon) {
    ScratchDirectory board;
    WriteScreens(board);
    board.Write("tolvane.ctl", SourceFile("demo/tolvane.ctl"));
    const CheckRun run = RunCheck(board, {});
    EXPECT_EQ(run.report, demoReport);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.terminalAsItWas);
    EXPECT_FALSE(LogWritten(board));
}

// A listener of the test's own stands for the caller's line: the check must not call it.
struct Listener {
    int fd = -1;
    int port = 0;
    // Binds to port 0 on the loopback address, so the kernel picks a free port, and reads the
    // number back. If binding, listening or reading back fails, port stays 0, which the test must
    // rule out before using it.
    Listener() {
        // Non-blocking, so that accept in Called returns at once with -1 when nobody has
        // connected, where a blocking socket would hang the test in exactly the case it hopes for.
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The order matters: the port is known only once the socket is bound, and a connection can
        // be queued only once it listens. The size is passed by pointer to getsockname, which
        // writes the address length back into it.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd, 1) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd); }
    // Looks in the queue of connections the kernel has completed. One made during the check waits
    // there even if the door has exited since, so asking after the run is enough. The connection
    // found is taken out, so a second question would tell only of a further one.
    bool Called() const {
        const int connection = ::accept(fd, nullptr, nullptr);
        if (connection >= 0) ::close(connection);
        return connection >= 0;
    }
};

constexpr const char* nodeReport = R"(Control file DIR/tolvane.ctl (CR LF line ends)
  BBSTYPE     DOORSYS (board type 11)
  SYSOPFIRST  OSKEL
  SYSOPLAST   VARNEK
  BBSNAME     The Velmora BBS
  PAUSECODE   @PAUSE@
  MAXTIME     999
  PAGEWAIT    0: a page rings three cycles (18 seconds)
  STATUS      ON
  CHATSTYLE   SHARED: one line both sides type into
  STATFORE    7
  STATBACK    1
  COLOR       colours shown on the local screen
  COLOR1      no
  FOSSIL      yes: the line through the FOSSIL driver
  COMPORT     1
  LOCKBAUD    0
  PORT1       3F8 4
  PORT2       2F8 3
  PORT3       3E8 4
  PORT4       2E8 3
Command line /N3
  /N          node 3
Drop file DIR/DOOR.SYS (CR LF line ends)
  line 1:     "COM1:" -> comPort localMode
  line 4:     "1" -> nodeNumber
  line 5:     "38400" -> baudRate
  line 10:    "Jane Caller" -> userFirstName userLastName
  line 15:    "100" -> securityLevel
  line 19:    "60" -> minutesAllowed
  line 20:    "GR" -> graphicsMode
The caller
  name        JANE CALLER
  node        3
  minutes     60 (MAXTIME 999)
  graphics    3, ANSI; a start asks the terminal for RIP
  security    100
  speed       38400
COM1 (the caller's port)
  line        TOLVANE_COM1=connect:127.0.0.1:PORT,telnet: calls 127.0.0.1:PORT, speaking telnet
  driver      the FOSSIL driver
Log DIR/tolvane.log (--check writes nothing there)
The door would run.
)";

// The listener is alive for the whole run, so a door that did call would get through and be
// noticed, rather than being refused and leaving no trace.
TEST(SetUpCheck, TheDemoNodeNamesEachFieldItsLineAndTheLineItWouldCallWithoutCallingIt) {
    ScratchDirectory board;
    WriteScreens(board);
    for (const char* file : {"tolvane.ctl", "DOOR.SYS"}) board.Write(file, SourceFile(std::string("demo/node1/") + file));
    const Listener caller;
    // Without a real port the check would be given port 0, and the later proof that nobody called
    // would mean nothing.
    ASSERT_NE(caller.port, 0);
    const std::string port = std::to_string(caller.port);
    CheckRun run = RunCheck(board, {"TOLVANE_COM1=connect:127.0.0.1:" + port + ",telnet"}, {"/N3"});
    for (std::size_t at; (at = run.report.find(port)) != std::string::npos;) run.report.replace(at, port.size(), "PORT");
    EXPECT_EQ(run.report, nodeReport);
    EXPECT_EQ(run.exitCode, 0);
    // RunCheck has returned, so the door has exited and can make no further call.
    EXPECT_FALSE(caller.Called());
    EXPECT_TRUE(run.terminalAsItWas);
    EXPECT_FALSE(LogWritten(board));
}

// Shows how each bad value is handled. "3O" and "1O" end in the letter O and are read as 0. PORT1
// takes the address 2E8 but keeps IRQ 4, since 0 is refused. PORT2's IRQ 16 is accepted as a
// number and listed as a problem later, because the caller is on COM2. Fields past the end of the
// drop file give security 0, 0 minutes and graphics 1.
constexpr const char* brokenReport = R"(Control file DIR/tolvane.ctl (LF line ends)
  BBSTYPE     DOORSYS (board type 11)
  SYSOPFIRST  OSKEL
  SYSOPLAST   VARNEK
  BBSNAME     The Velmora BBS
  PAUSECODE   @PAUSE@
  MAXTIME     0
  PAGEWAIT    0: a page rings three cycles (18 seconds)
  STATUS      ON
  CHATSTYLE   SHARED: one line both sides type into
  STATFORE    7
  STATBACK    1
  COLOR       colours shown on the local screen
  COLOR1      no
  FOSSIL      no: the door's own UART driver
  COMPORT     1
  LOCKBAUD    0
  PORT1       2E8 4
  PORT2       2F8 16
  PORT3       3E8 4
  PORT4       2E8 3
Command line /Q
Drop file DIR/DOOR.SYS (LF and CR line ends)
  line 1:     "COM2:" -> comPort localMode
  line 4:     "1" -> nodeNumber
  line 5:     "2400" -> baudRate
  line 10:    "Jane Caller" -> userFirstName userLastName
  line 15:    (past the end of the file) -> securityLevel
  line 19:    (past the end of the file) -> minutesAllowed
  line 20:    (past the end of the file) -> graphicsMode
The caller
  name        JANE CALLER
  node        1
  minutes     0 (MAXTIME 0)
  graphics    1, plain text; a start asks the terminal for RIP
  security    0
  speed       2400
COM2 (the caller's port)
  line        none
  driver      the door's own UART driver
Log DIR/tolvane.log (--check writes nothing there)
Reports, as a start shows them
  ERROR: tolvane.ctl line 2 (MAXTIME 3O): "3O" is not a number, read as 0
  ERROR: tolvane.ctl line 3 (PAGEWAIT 1O): "1O" is not a number, read as 0
  ERROR: tolvane.ctl line 4 (PORT1 $2E8 0): the IRQ "0" is no IRQ, COM1 keeps IRQ 4
Notes
  DIR/tolvane.ctl: LF line ends, as Linux boards write them; read as DOS text
Warnings
  DIR/DOOR.SYS: LF and CR line ends, not DOS ones; read line by line all the same
  command line: /Q is no switch of this door; ignored
Problems
  COM2 has no line: set TOLVANE_COM2
  COM2: IRQ 16 is above 15, so no interrupt line serves the port
  the caller has 0 minutes (MAXTIME 0): the door would end at its first status update, "Time limit exceeded"
The door would not reach its caller.
)";

TEST(SetUpCheck, ABrokenDirectoryIsReportedInFullWithExitCode1) {
    ScratchDirectory board;
    WriteScreens(board);
    // The second, third and fourth lines each cause one ERROR report with their line number. The $
    // before 2E8 is accepted as part of a hexadecimal address.
    board.Write("tolvane.ctl", "BBSTYPE\tDOORSYS\nMAXTIME 3O\nPAGEWAIT 1O\nPORT1 $2E8 0\nPORT2 2F8 16\n");
    board.Write("DOOR.SYS", "COM2:\n0\n8\r1\n2400\nY\nY\nY\nY\nJane Caller\n");
    const CheckRun run = RunCheck(board, {}, {"/Q"});
    EXPECT_EQ(run.report, brokenReport);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(LogWritten(board));
}

TEST(SetUpCheck, ControlCodesInTheFilesReachTheSysopsTerminalAsQuestionMarks) {
    // A caller's name and a setting with escape sequences in them (a title change, a screen clear):
    // the report shows them, but the sysop's terminal gets no code from the files.
    ScratchDirectory board;
    WriteScreens(board);
    // The escape code in MAXTIME does two things: it makes the value no number, so an ERROR report
    // quotes it, and that quote has to be cleaned as well.
    board.Write("tolvane.ctl", "BBSTYPE DOORSYS\r\nBBSNAME The \x1b[5mBBS\r\nMAXTIME 3\x1b\r\n");
    board.Write("DOOR.SYS", "COM1:\r\n0\r\n8\r\n1\r\n2400\r\nY\r\nY\r\nY\r\nY\r\n"
                            "Jane\x1b]0;owned\x07 Caller\x1b[2J\r\n");
    const CheckRun run = RunCheck(board, {});
    // The whole output is searched, not just the lines quoting the files, so the check's own text
    // may hold no escape sequence either.
    EXPECT_EQ(run.report.find_first_of("\x1b\x07"), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("  BBSNAME     The ?[5mBBS\n"), std::string::npos) << run.report;
    // One question mark stands for each control code, and the printable rest of the sequence
    // remains. The name is in capitals like any caller's, so "owned" between the two codes reads
    // "OWNED".
    EXPECT_NE(run.report.find("  name        JANE?]0;OWNED? CALLER?[2J\n"), std::string::npos) << run.report;
    EXPECT_NE(run.report.find("(MAXTIME 3?): \"3?\" is not a number"), std::string::npos) << run.report;
}

struct StopCase {
    const char* name;
    const char* controlFile;  // nullptr: none
    const char* dropFile;     // the name the board wrote its DOOR32.SYS-shaped file under
    const char* report;       // the report that stops the start, as the check lists it
};
constexpr StopCase stopCases[] = {
    {"NoControlFile", nullptr, "door32.sys", "  ERROR: Configuration file, tolvane.ctl, is missing!\n    Looked for tolvane.ctl and quil.ctl in DIR\n"},
    {"InvalidBoardType", "BBSTYPE DOORSIS\r\n", "door32.sys", "  ERROR: Invalid parameter\n    tolvane.ctl line 1 (BBSTYPE DOORSIS): BBSTYPE wants one of"},
    {"NoDropFile", "BBSTYPE DOORSYS\r\n", "door32.sys",
     "  ERROR: Cannot load DOOR.SYS\n    Could not open DIR/DOOR.SYS\nProblems\n  DIR/door32.sys lies where DOOR.SYS was "
     "expected: BBSTYPE DOOR32 reads it, or the board writes DOOR.SYS\n"},
    {"DoorSysWhereDoor32SysWasExpected", "BBSTYPE DOOR32\r\n", "door.sys",
     "  ERROR: Error in opening \"DOOR32.SYS\"\n    Could not open DIR/DOOR32.SYS\nProblems\n  DIR/door.sys lies where "
     "DOOR32.SYS was expected: BBSTYPE DOORSYS reads it, or the board writes DOOR32.SYS\n"},
    {"Door32HandleNotOpen", "BBSTYPE DOOR32\r\n", "door32.sys", "  ERROR: DOOR32.SYS line 2: handle 9 is not open; set TOLVANE_COM1\n"},
};
// GoogleTest finds this by the argument's type, so it must stay in the same namespace as StopCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const StopCase& stop, std::ostream* out) { *out << stop.name; }

class SetUpCheckStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(SetUpCheckStop, NamesTheReportThatWouldStopTheStart) {
    const StopCase& stop = GetParam();
    ScratchDirectory board;
    WriteScreens(board);
    if (stop.controlFile != nullptr) board.Write("tolvane.ctl", stop.controlFile);
    board.Write(stop.dropFile, "2\r\n9\r\n38400\r\nBBS\r\n1\r\nJane Caller\r\n\r\n10\r\n30\r\n1\r\n1\r\n");
    const CheckRun run = RunCheck(board, {});
    EXPECT_NE(run.report.find(stop.report), std::string::npos) << run.report;
    // The verdict must be the last line, so nothing may be reported after it.
    const std::string verdict = "The door would stop at set-up.\n";
    EXPECT_TRUE(run.report.ends_with(verdict)) << run.report;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(LogWritten(board));
}

// The case's name becomes the end of the test's name, as in
// Reports/SetUpCheckStop.NamesTheReportThatWouldStopTheStart/NoDropFile. GoogleTest wants these
// names unique and made of letters and digits, so a new case's name may have no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Reports, SetUpCheckStop, ::testing::ValuesIn(stopCases),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// The demo node's DOOR.SYS, changed by the case, under a control file of the case's, checked with
// a line on COM1.
CheckRun CheckDemoNode(const std::string& controlFile, const std::function<void(std::string&)>& change) {
    ScratchDirectory board;
    WriteScreens(board);
    board.Write("tolvane.ctl", controlFile);
    std::string doorSys = SourceFile("demo/node1/DOOR.SYS");
    // Edits the text in memory before it is written, so the shipped demo file stays untouched.
    change(doorSys);
    board.Write("DOOR.SYS", doorSys);
    // COM1 needs a line here, or its absence would be a problem of its own and hide what the case
    // is about.
    return RunCheck(board, {"TOLVANE_COM1=stdio"});
}

TEST(SetUpCheck, LineFeedEndsAreOneNoteForBothFilesAndNoWarning) {
    // As a Linux board writes them: LF line ends in the control file and the drop file alike.
    const CheckRun run = CheckDemoNode("BBSTYPE DOORSYS\n", [](std::string& doorSys) {
        for (std::size_t at; (at = doorSys.find("\r\n")) != std::string::npos;) doorSys.erase(at, 1);
    });
    // The text runs from the heading to the verdict in one piece, which proves that the two files
    // share a single note and that no warning or problem stands in between.
    EXPECT_NE(run.report.find("Notes\n  DIR/tolvane.ctl and DIR/DOOR.SYS: LF line ends, as Linux boards write them; "
                              "read as DOS text\nThe door would run.\n"),
              std::string::npos)
        << run.report;
    EXPECT_EQ(run.report.find("Warnings"), std::string::npos) << run.report;
    EXPECT_EQ(run.exitCode, 0);
}

// Files that read well, but a line or a card that would leave the door without its caller.
TEST(SetUpCheck, ACallerWithNoMinutesLeftWouldNotBeReached) {
    // Files that read well and a line that serves the port, but the drop file gives no time: the
    // door would start and end at its first status update.
    bool hadSixty = false;
    const CheckRun run = CheckDemoNode("BBSTYPE DOORSYS\r\n", [&](std::string& doorSys) {
        // The line ends on both sides make this match a whole line reading 60, not a longer number
        // that contains it.
        const std::string sixty = "\r\n60\r\n";
        hadSixty = doorSys.find(sixty) != std::string::npos;
        if (hadSixty) doorSys.replace(doorSys.find(sixty), sixty.size(), "\r\n0\r\n");
    });
    // If the demo file changed its minutes, the replacement would do nothing and the failure below
    // would mislead; this stops with the true cause.
    ASSERT_TRUE(hadSixty) << "the demo node's DOOR.SYS gives no 60 minutes to take away";
    // MAXTIME is 999 although the control file does not set it, so the 0 minutes come from the
    // drop file alone.
    EXPECT_NE(run.report.find("Problems\n  the caller has 0 minutes (MAXTIME 999): the door would end at its first "
                              "status update, \"Time limit exceeded\"\nThe door would not reach its caller.\n"),
              std::string::npos)
        << run.report;
    EXPECT_EQ(run.exitCode, 1);
}

struct UnreachableCase {
    const char* name;
    const char* controlFile;
    const char* line;     // TOLVANE_COM1
    const char* problem;  // as the check lists it
};
// The card on COM1 sits at 3F8 IRQ 4 unless the line's options move it. The first case moves the
// card to 2E8 and leaves PORT1 alone; the second leaves the card and sets PORT1 to IRQ 5. Either
// way the two disagree. The third shows that a misspelt option is reported by name, even with the
// FOSSIL driver.
constexpr UnreachableCase unreachableCases[] = {
    {"CardElsewhere", "BBSTYPE DOORSYS\r\n", "stdio,io=2E8",
     "  COM1: PORT1 says 3F8 IRQ 4, but the card sits at 2E8 IRQ 4 (set by ,io= and ,irq= in TOLVANE_COM1)\n"},
    {"CardOnAnotherIrq", "BBSTYPE DOORSYS\r\nPORT1 3F8 5\r\n", "stdio",
     "  COM1: PORT1 says 3F8 IRQ 5, but the card sits at 3F8 IRQ 4"},
    {"MisspeltOption", "BBSTYPE DOORSYS\r\nFOSSIL\r\n", "stdio,iq=5",
     "  TOLVANE_COM1=stdio,iq=5: unknown option iq=5 (known: telnet, io=, irq=)\n"},
};
void PrintTo(const UnreachableCase& unreachable, std::ostream* out) { *out << unreachable.name; }

class SetUpCheckUnreachable : public ::testing::TestWithParam<UnreachableCase> {};

TEST_P(SetUpCheckUnreachable, IsAProblemWithExitCode1) {
    const UnreachableCase& unreachable = GetParam();
    ScratchDirectory board;
    WriteScreens(board);
    board.Write("tolvane.ctl", unreachable.controlFile);
    board.Write("DOOR.SYS", SourceFile("demo/node1/DOOR.SYS"));
    const CheckRun run = RunCheck(board, {std::string("TOLVANE_COM1=") + unreachable.line});
    // The heading is joined to the text, so the expected problem must be the first one listed.
    EXPECT_NE(run.report.find(std::string("Problems\n") + unreachable.problem), std::string::npos) << run.report;
    EXPECT_TRUE(run.report.ends_with("The door would not reach its caller.\n")) << run.report;
    EXPECT_EQ(run.exitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, SetUpCheckUnreachable, ::testing::ValuesIn(unreachableCases),
                         [](const ::testing::TestParamInfo<UnreachableCase>& info) { return std::string(info.param.name); });
}  // namespace

namespace {
// A typo in the control file silently changes what the door does, and a missing or broken screen
// what the caller sees: each is a problem with its line, and the check ends with 1.
TEST(SetUpCheck, UnknownControlLinesAndBrokenScreensAreProblems) {
    ScratchDirectory board;
    WriteScreens(board);
    board.Write("tolvane.ctl", "\xEF\xBB\xBF" "BBSTYPE LOCAL\r\n; a comment\r\nBBSTYP LOCAL\r\nMAXTIME 60\r\nstatfor 7\r\n");
    std::filesystem::remove(board.Path() + "/page.rip");
    board.Write("tv1.rip", "\r\n!|*\r\n!|w0306240M12\r\n!|#\r\n");
    std::filesystem::remove(board.Path() + "/sysop.rip");
    // A directory under the screen's name: Linux lets one be opened for reading and fails only at
    // the read, yet it has to be reported like the missing page.rip. The file is removed first, as
    // its name would be taken.
    std::filesystem::create_directory(board.Path() + "/sysop.rip");
    const CheckRun run = RunCheck(board, {});
    // The order is part of the test: the control file's lines by number, then the screens in the
    // order of screenNames.
    const std::string problems =
        "Problems\n"
        "  DIR/tolvane.ctl line 1: a byte-order mark (EF BB BF) stands before \"BBSTYPE\", so the line is ignored; "
        "save the file without it (plain ASCII)\n"
        "  DIR/tolvane.ctl line 3: \"BBSTYP\" is no keyword of this door; the line is ignored\n"
        "  DIR/tolvane.ctl line 5: \"STATFOR\" is no keyword of this door; the line is ignored\n"
        "  page.rip: cannot be opened\n"
        "  tv1.rip:4:2: door: the screen ends with 1 RIP_NO_MORE: end it with three, !|#|#|#\n"
        "  sysop.rip: cannot be opened\n"
        "The door would run, but not as set up: see the problems.\n";
    EXPECT_NE(run.report.find(problems), std::string::npos) << run.report;
    // The final line feed tells the verdicts apart, since the expected one also begins with "The
    // door would run" but goes on with a comma.
    EXPECT_EQ(run.report.find("The door would run.\n"), std::string::npos);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.terminalAsItWas);
}
}  // namespace

namespace {
// The switch /N0 and the variable TOLVANE_NODE=auto must give the same row, though the drop file
// names node 1. Both runs use one directory, and only the row is looked for, not the verdict or
// the exit code.
TEST(SetUpCheck, AnyFreeNodeIsNamedAsSuch) {
    ScratchDirectory board;
    for (const char* file : {"tolvane.ctl", "DOOR.SYS"}) board.Write(file, SourceFile(std::string("demo/node1/") + file));
    WriteScreens(board);
    const std::string row = "  /N          0 (or TOLVANE_NODE=auto): the lowest node no running door holds, at the start\n";
    for (const auto& [environment, arguments] :
         {std::pair<std::vector<std::string>, std::vector<std::string>>{{}, {"/N0"}}, {{"TOLVANE_NODE=auto"}, {}}}) {
        const CheckRun run = RunCheck(board, environment, arguments);
        EXPECT_NE(run.report.find(row), std::string::npos) << run.report;
    }
}
}  // namespace
