/*
 * Puts command lines through a control file read and checks the door state they leave, then the
 * logon and drop file reading that this state steers, and last the help and version texts.
 * ReadWithParameters is the common first step; a test then inspects the global door or goes on
 * with ReadDropFileAsProgram. Because that state is global, the loops that read a control file
 * call ResetEverything before each row.
 */
#include "config/command_line.h"

#include <cstdlib>

#include "config/control_file.h"
#include "support/drop_file_test.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/parameters.h"

namespace {
using CommandLineTest = DoorTest;

// The control file says DOORSYS with a locked speed; the command line then has its say.
void ReadWithParameters(const std::vector<std::string>& parameters) {
    // Gives every row a baseline that differs from what the switches set: board type 11 and a
    // locked speed of 19200.
    WriteTestFile("tolvane.ctl", DosText({"BBSTYPE DOORSYS", "LOCKBAUD 19200"}));
    SetProgramParameters(parameters);
    // Set beforehand so that rows without /N can show that the number is left alone.
    door.nodeNumber = 1;
    // ASSERT_EQ leaves the function with a bare return, so this helper has to return void.
    ASSERT_EQ(RunProgram([] { ReadControlFile("tolvane.ctl"); }), 0);
}

// Each row runs its parameters through a fresh door and then its own check. The checks capture
// nothing and read the global door, which lets them be stored as plain function pointers.
TEST_F(CommandLineTest, Switches) {
    const struct {
        const char* name;
        std::vector<std::string> parameters;
        void (*check)();
    } cases[] = {
        {"none", {},
         [] {
             // With no switch at all, the planted directory is gone, while the control file's
             // values and the preset node remain.
             EXPECT_EQ(door.dropFilePath, "");
             EXPECT_EQ(door.graphicsOverride, 0);
             EXPECT_EQ(door.boardType, 11);
             EXPECT_EQ(door.lockedBaud, 19200);
             EXPECT_EQ(door.nodeNumber, 1);
         }},
        {"/b9600 over LOCKBAUD", {"/b9600"}, [] { EXPECT_EQ(door.lockedBaud, 9600); }},
        {"/B alone unlocks", {"/B"}, [] { EXPECT_EQ(door.lockedBaud, 0); }},
        {"/BFAST unlocks", {"/BFAST"}, [] { EXPECT_EQ(door.lockedBaud, 0); }},
        {"/B$4B00", {"/B$4B00"}, [] { EXPECT_EQ(door.lockedBaud, 19200); }},
        {"/PC:\\BBS", {"/PC:\\BBS"}, [] { EXPECT_EQ(door.dropFilePath, "C:\\BBS\\"); }},
        {"/PC:\\BBS\\", {"/PC:\\BBS\\"}, [] { EXPECT_EQ(door.dropFilePath, "C:\\BBS\\"); }},
        {"/pc:\\bbs", {"/pc:\\bbs"}, [] { EXPECT_EQ(door.dropFilePath, "C:\\BBS\\"); }},
        {"/P alone", {"/P"}, [] { EXPECT_EQ(door.dropFilePath, "\\"); }},
        {"two /P", {"/PC:\\ONE", "/pd:\\two"}, [] { EXPECT_EQ(door.dropFilePath, "D:\\TWO\\"); }},
        {"/N0", {"/N0"}, [] { EXPECT_EQ(door.nodeNumber, 0); }},
        {"/N300", {"/N300"}, [] { EXPECT_EQ(door.nodeNumber, 44); }},
        {"/n12", {"/n12"}, [] { EXPECT_EQ(door.nodeNumber, 12); }},
        {"/L", {"/L"}, [] { EXPECT_EQ(door.boardType, 1); }},
        {"/LOCAL", {"/LOCAL"}, [] { EXPECT_EQ(door.boardType, 1); }},
        {"-L and L", {"-L", "L", "LOCAL"}, [] { EXPECT_EQ(door.boardType, 11); }},
        {"/R", {"/r"}, [] { EXPECT_EQ(door.graphicsOverride, 4); }},
        {"lone / and unknown letters", {"/", "/X5", "/?", "//N5"},
         [] {
             // None of the four may take effect. The lone slash is too short to be a switch, and
             // X, ? and the second slash are unknown letters, so the N5 behind that slash never
             // reaches the node.
             EXPECT_EQ(door.nodeNumber, 1);
             EXPECT_EQ(door.boardType, 11);
             EXPECT_EQ(door.dropFilePath, "");
         }},
        {"later switches win", {"/B2400", "/N3", "/B0", "/N4"},
         [] {
             EXPECT_EQ(door.lockedBaud, 0);
             EXPECT_EQ(door.nodeNumber, 4);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        // Planted after the reset, so that rows without /P prove that ApplyCommandLine itself
        // drops an old directory.
        door.dropFilePath = "STALE\\";
        ReadWithParameters(c.parameters);
        c.check();
        // Checked in every row: the flag has to agree with the board type, where 1 is what /L
        // leaves.
        EXPECT_EQ(LocalSwitch(), door.boardType == 1);
    }
}

TEST_F(CommandLineTest, LocalSwitchRunsTheLocalLogonInsteadOfDoorSys) {
    // The drop file is present on purpose: if the screen does not mention it, it was passed over
    // and not merely missing.
    WriteTestFile("DOOR.SYS", FixtureBytes("door_sys_remote.sys"));
    ReadWithParameters({"/L"});
    // Queued before the run, because the local logon asks for the name at the console and nobody
    // types while the program runs.
    KeyboardPushText("\r");
    ASSERT_EQ(ReadDropFileAsProgram(), 0);
    EXPECT_EQ(ScreenText().find("DOOR.SYS"), std::string::npos);
    EXPECT_EQ(door.userFirstName, "OSKEL");
    EXPECT_TRUE(door.localMode);
}

// The switch writes only the override field, so the mode taken from the drop file must survive
// beside it.
TEST_F(CommandLineTest, RipSwitchKeepsTheDropFilesGraphics) {
    WriteTestFile("DOOR.SYS", FixtureBytes("door_sys_remote.sys"));
    ReadWithParameters({"/R"});
    ASSERT_EQ(ReadDropFileAsProgram(), 0);
    EXPECT_EQ(door.graphicsMode, 3);  // start-up turns the override into RIP
    EXPECT_EQ(door.graphicsOverride, 4);
}

// The BBS on Linux names its node directory as a host path; the switch upper-cases it, and the
// DOS file layer still finds the directory and the drop file whatever their case.
TEST_F(CommandLineTest, DropFileDirectoryAsAHostPath) {
    // Mixed-case directories and a lower-case file name, so the upper-cased path can match only
    // when case is ignored.
    WriteTestFile("Nodes/node1/door.sys", FixtureBytes("door_sys_remote.sys"));
    const std::string hostPath = TestDirectory() + "/Nodes/node1";
    const struct {
        const char* name;
        std::string parameter;
    } cases[] = {
        {"absolute host path", "/P" + hostPath},
        {"absolute host path with a slash behind", "/P" + hostPath + "/"},
        {"relative path", "/Pnodes/NODE1"},
        {"relative DOS path", "/P.\\nodes\\node1"},
        {"drive letter", "/PC:\\Nodes\\Node1"},
    };
    // Maps drive C to the test directory for the drive letter row. The destructor removes the
    // variable even when an ASSERT ends the test early, so later tests do not inherit it.
    struct DriveC {
        DriveC() { setenv("TOLVANE_DRIVE_C", TestDirectory().c_str(), 1); }
        ~DriveC() { unsetenv("TOLVANE_DRIVE_C"); }
    } driveC;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        ReadWithParameters({c.parameter});
        // Holds for the row that ends in a forward slash too, since the backslash is added behind
        // it.
        EXPECT_EQ(door.dropFilePath.view().back(), '\\');
        ASSERT_EQ(ReadDropFileAsProgram(), 0);
        EXPECT_EQ(ScreenText(), "Opening \"DOOR.SYS\".");
        EXPECT_EQ(door.userFirstName, "MARY");
        EXPECT_EQ(door.baudRate, 38400);
    }
}

// Returns what the request printed and reports through handled whether it was taken. The
// const_cast only satisfies the char** parameter; the strings are read, not written.
std::string RequestOutput(std::vector<const char*> arguments, bool& handled) {
    std::vector<char*> argv;
    for (const char* argument : arguments) argv.push_back(const_cast<char*>(argument));
    // Ends the array as main's argv ends. The count passed below comes from arguments, so it
    // leaves this null out.
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    handled = HandleInformationRequest(static_cast<int>(arguments.size()), argv.data());
    return ::testing::internal::GetCapturedStdout();
}

TEST_F(CommandLineTest, VersionAndHelpAreAnsweredBeforeTheDoorStarts) {
    bool handled = false;
    EXPECT_EQ(RequestOutput({"tolvane", "--version"}, handled), "Tolvane 1.0\n");
    EXPECT_TRUE(handled);

    const std::string help = RequestOutput({"tolvane", "--help"}, handled);
    EXPECT_TRUE(handled);
    // A topic missing from the help fails under its own name, and the loop goes on to report the
    // others.
    for (const char* topic :
         {"/B", "/L", "/N", "/P", "/R", "TOLVANE_COM1", "TOLVANE_COM4", "stdio", "fd:N", "listen:PORT",
          "listen:HOST:PORT", "connect:HOST:PORT", "/dev/tty", ",telnet", "TOLVANE_DRIVE_C", "TOLVANE_DRIVE_Z",
          "tolvane.ctl", "quil.ctl", "DOOR.SYS", "DORINFO", "PCBOARD.SYS", "CHAIN.TXT", "CALLINFO.BBS", "INFO.BBS",
          "SFDOORS.DAT", "JUMPER.DAT", "tolvane.rip", "sysop.rip", "--check [", "--check-screen", "--sysop",
          "--nodes", "TOLVANE_RUN_DIR", "TOLVANE_PAGE_COMMAND", "TOLVANE_SYSOP_SCREEN=off", "TOLVANE_LOG", "TOLVANE_TRANSCRIPT", "TOLVANE_RECORD", "--replay",
          "TOLVANE_END_WITH_BOARD=off", "TOLVANE_TRACE=", "TOLVANE_TRACE_FILE", "Exit codes: 0", "1 when the door never",
          "3 when the"})
        EXPECT_NE(help.find(topic), std::string::npos) << topic;
    // It is read at a terminal of 80 columns.
    for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);

    // The other spellings must print exactly the text that --help gave.
    for (const char* request : {"/?", "-?", "-h"}) {
        EXPECT_EQ(RequestOutput({"tolvane", request}, handled), help) << request;
        EXPECT_TRUE(handled) << request;
    }

    // No argument, a door switch and a request in the wrong case: each must be declined and print
    // nothing.
    for (const auto& arguments : std::vector<std::vector<const char*>>{
             {"tolvane"}, {"tolvane", "/L"}, {"tolvane", "--HELP"}}) {
        EXPECT_EQ(RequestOutput(arguments, handled), "");
        EXPECT_FALSE(handled);
    }
}
}  // namespace
