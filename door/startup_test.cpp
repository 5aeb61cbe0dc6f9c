/*
 * Drives the door's whole start, and the exit handler that undoes it, against a scripted FOSSIL
 * that records its calls and the characters sent. A test writes the control and drop files, sets
 * switches or keys, then runs StartUp as a program that ends in an exit code. Afterwards it checks
 * the shared door state, the recorded calls and the screen. All input has to be in place before
 * the run, since StartUp reads the files, opens the line and probes the terminal in one pass.
 */
#include "door/startup.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/parameters.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"
#include "support/door_test.h"
#include "support/scripted_fossil.h"

namespace {
std::string DoorSys(const std::string& port, const std::string& speed, const std::string& name,
                    const std::string& graphics) {
    std::vector<std::string> lines(20, "");
    lines[0] = port;
    lines[4] = speed;
    lines[9] = name;
    lines[14] = "30";
    lines[18] = "45";
    lines[19] = graphics;
    std::string file;
    for (const std::string& line : lines) file += line + "\r\n";
    return file;
}

// Packs a call into one number, AH in the high byte and the port from DX in the low one: AH 04
// with DX 1 becomes 0x0401. Status requests (03) and characters sent (01) are left out, because
// their number varies with polling and text length and would blur the order of opening and
// closing.
std::vector<int> Functions() {
    std::vector<int> functions;
    for (const RegisterRecord& r : Fossil().calls)
        if (r.ah() != 0x03 && r.ah() != 0x01) functions.push_back(r.ah() << 8 | r.dx);
    return functions;
}

int previousExitProcRuns = 0;
void PreviousExitProc() { ++previousExitProcRuns; }

struct StartUpTest : DoorTest {
    void SetUp() override {
        DoorTest::SetUp();
        InstallScriptedFossil();
        previousExitProcRuns = 0;
    }
    // Exit code 42 comes from the EndProgram after StartUp, so it proves that the start ran to its
    // end. A start that stops by itself gives another code: 1 for a missing control file, 0 for a
    // port that cannot be served.
    int Start() {
        return RunProgram([] {
            StartUp("tolvane.ctl");
            EndProgram(42);
        });
    }
};

TEST_F(StartUpTest, ARemoteCallerOnComTwoIsOpenedThroughTheFossilAndClosedAtTheEnd) {
    WriteTestFile("tolvane.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\n");
    WriteTestFile("DOOR.SYS", DoorSys("COM2:", "38400", "Ann Marie Delacroix-Featherstonehaugh", "RIP"));
    SetExitProc(&PreviousExitProc);
    EXPECT_EQ(Start(), 42);

    // De-initialise FOSSIL port 0, initialise port 1, 38400 set as 19200; at the end flush and close.
    EXPECT_EQ(Functions(), (std::vector<int>{0x0500, 0x0401, 0x0001, 0x0801, 0x0501}));
    // The top three bits, 000, select 19200; the low five, 00011, mean 8 data bits, no parity and
    // one stop bit.
    EXPECT_EQ(Fossil().calls[2].al(), 0x03);
    EXPECT_EQ(door.userFirstName, "ANN");
    EXPECT_EQ(door.userLastName, "MARIEDELACROIX-FEATHERSTONEHAU") << "upper case, cut to 30";
    EXPECT_EQ(door.graphicsMode, 5);
    EXPECT_EQ(Fossil().sent.find("\x1b[!"), std::string::npos) << "a caller known to be RIP is not probed";
    EXPECT_NE(ScreenText().find("De-initializing fossil."), std::string::npos);
    EXPECT_EQ(previousExitProcRuns, 1) << "the exit handler hands on to the procedure before it";
    EXPECT_EQ(CurrentWindow().bottom, 24);
    EXPECT_FALSE(CursorHidden());
}

// The drop file says 1200; the FOSSIL's initialisation byte names the speed the line opened at.
TEST_F(StartUpTest, ALockedSpeedWinsOverTheDropFile) {
    const struct {
        const char* name;
        std::vector<std::string> parameters;
        // The speed sits in the top three bits: 0xE3 has 111 for 9600, 0xA3 has 101 for 2400 and
        // 0x83 has 100 for 1200.
        int initialisation;
    } cases[] = {
        {"LOCKBAUD 9600 over the drop file", {}, 0xE3},
        {"the command line's 2400 over LOCKBAUD 9600", {"/B2400"}, 0xA3},
        {"/B alone unlocks: the drop file's 1200", {"/B"}, 0x83},
    };
    for (const auto& c : cases) {
        ResetEverything();
        InstallScriptedFossil();
        WriteTestFile("tolvane.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\nLOCKBAUD 9600\r\n");
        WriteTestFile("DOOR.SYS", DoorSys("COM1:", "1200", "A B", "RIP"));
        SetProgramParameters(c.parameters);
        Start();
        // The speed is set by the third call, after the de-initialise and the initialise; a
        // shorter list must stop the test before it is indexed.
        ASSERT_GE(Fossil().calls.size(), 3u) << c.name;
        EXPECT_EQ(Fossil().calls[2].ah(), 0x00) << c.name;
        EXPECT_EQ(Fossil().calls[2].al(), c.initialisation) << c.name;
    }
}

TEST_F(StartUpTest, AFossilThatDoesNotAnswerIsReportedAndTheDoorGoesOn) {
    WriteTestFile("tolvane.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\n");
    WriteTestFile("DOOR.SYS", DoorSys("COM1:", "2400", "A B", "RIP"));
    Fossil().answerSignature = false;
    const std::uint64_t before = MonotonicMs();
    EXPECT_EQ(Start(), 42);
    EXPECT_NE(ScreenText().find("Fossil was not initialized properly! You should change to INTERNAL\n"
                            "communications routines."),
              std::string::npos)
        << ScreenText();
    EXPECT_GE(MonotonicMs() - before, 1500u);
}

TEST_F(StartUpTest, AnAnsiCallerStartsInTheStatusColoursAndIsProbedForRip) {
    WriteTestFile("tolvane.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\n");
    WriteTestFile("DOOR.SYS", DoorSys("COM1:", "2400", "A B", "GR"));
    Start();
    // The probe goes out first, then only the background: the foreground is already 7, so no code
    // is sent for it. PC colour 1 is blue, which ANSI numbers 4, hence 44.
    EXPECT_EQ(Fossil().sent, "\x1b[! \r\n\x1b[44m");
    EXPECT_EQ(door.graphicsMode, 3);
    EXPECT_EQ(door.currentForeground, 7);
    EXPECT_EQ(door.currentBackground, 1);
}

TEST_F(StartUpTest, TheRipSwitchSkipsTheProbe) {
    WriteTestFile("tolvane.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\n");
    WriteTestFile("DOOR.SYS", DoorSys("COM1:", "2400", "A B", "GR"));
    // The drop file's GR alone would give mode 3; StartUp applies the override before it considers
    // DetectRip, so the mode is already RIP by then.
    SetProgramParameters({"/r"});
    Start();
    EXPECT_EQ(door.graphicsMode, 5);
    EXPECT_EQ(Fossil().sent, "\r\n!|*\r\n") << "no probe, only the reset at the end";
}

// However the door ends while the line is up, a RIP terminal is handed back to the board with
// its windows and buttons reset; an ANSI caller gets nothing, and nothing goes to a line that is
// gone.
TEST_F(StartUpTest, TheEndResetsARipTerminalOnlyWhileTheLineIsUp) {
    const struct {
        const char* name;
        const char* graphics;
        bool hungUp;
        std::string sentAtTheEnd;
    } cases[] = {
        {"RIP caller", "RIP", false, "\r\n!|*\r\n"},
        {"ANSI caller", "GR", false, ""},
        {"RIP caller who hung up", "RIP", true, ""},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!std::exchange(first, false)) {
            TearDown();
            SetUp();
        }
        WriteTestFile("tolvane.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\n");
        WriteTestFile("DOOR.SYS", DoorSys("COM1:", "2400", "A B", c.graphics));
        static bool hangUp;
        hangUp = c.hungUp;
        EXPECT_EQ(RunProgram([] {
                      StartUp("tolvane.ctl");
                      // Drops what the start sent, so that only the exit handler's output is
                      // compared.
                      Fossil().sent.clear();
                      // The carrier goes at the present moment, and the delay lets the clock pass
                      // it before the exit handler asks CommCarrier.
                      if (hangUp) Fossil().carrierLostAtMs = MonotonicMs();
                      DelayMs(1);
                      EndProgram(0);
                  }),
                  0);
        EXPECT_EQ(Fossil().sent, c.sentAtTheEnd);
    }
}

TEST_F(StartUpTest, TheLocalLogonOpensNoLineAndSaysNothingAboutAFossil) {
    // Even with FOSSIL chosen, local mode has to keep the line shut and the warning off the
    // screen.
    WriteTestFile("tolvane.ctl", "BBSTYPE LOCAL\r\nFOSSIL\r\n");
    SetProgramParameters({"3"});
    KeyboardPushText("bob smith\r");
    Start();
    EXPECT_TRUE(Fossil().calls.empty());
    EXPECT_EQ(ScreenText().find("ossil"), std::string::npos) << ScreenText();
    EXPECT_EQ(door.userFirstName, "BOB");
    EXPECT_EQ(door.nodeNumber, 3);
    EXPECT_EQ(door.minutesAllowed, 120);
    EXPECT_FALSE(door.lineOpened);
}

TEST_F(StartUpTest, AMissingControlFileEndsTheDoorWithTheScreenRestored) {
    // StartUp saves the text mode and installs DoorExitHandler before it reads the control file,
    // so even this early end can restore the screen.
    SetTextMode(textModeMono);
    SetCursorShape(0x20, 0x00);
    EXPECT_EQ(Start(), 1);
    EXPECT_NE(ScreenText().find("ERROR: Configuration file, tolvane.ctl, is missing!"), std::string::npos) << ScreenText();
    EXPECT_EQ(currentTextMode(), textModeMono);
    EXPECT_FALSE(CursorHidden()) << "the exit handler restores the cursor";
    EXPECT_TRUE(Fossil().calls.empty());
}

TEST_F(StartUpTest, ADropFileNodeOfZeroLeavesNodeOne) {
    WriteTestFile("tolvane.ctl", "BBSTYPE SYSOP\r\n");
    SetProgramParameters({"/N0"});
    Start();
    EXPECT_EQ(door.nodeNumber, 1);
}
}  // namespace

// A port the door's own driver cannot open ends the start with a report that names the port and
// the value, not silently at the caller's first character.
struct UnservablePort {
    const char* controlFile;
    const char* port;
    const char* report;
};
class StartUpPortTable : public StartUpTest, public ::testing::WithParamInterface<UnservablePort> {};

// The control files here have no FOSSIL line, so the door's own driver is selected and
// CommPortProblem finds the fault before OpenLine. The door.lineOpened flag is still false then,
// which is why the exit handler skips its closing steps.
TEST_P(StartUpPortTable, IsReportedAndEndsTheStart) {
    WriteTestFile("tolvane.ctl", GetParam().controlFile);
    WriteTestFile("DOOR.SYS", DoorSys(GetParam().port, "2400", "A B", "RIP"));
    EXPECT_EQ(Start(), 0);
    EXPECT_NE(ScreenText().find(GetParam().report), std::string::npos) << ScreenText();
    EXPECT_NE(ScreenText().find("PORT1 .. PORT4 in "), std::string::npos) << ScreenText();
    EXPECT_EQ(ScreenText().find("De-initializing fossil."), std::string::npos) << "no line was opened";
}

// IRQ 16 is the first value past the limit of 15, 255 the largest a byte holds, and COM5 the first
// port past the four in the table.
INSTANTIATE_TEST_SUITE_P(
    Ports, StartUpPortTable,
    ::testing::Values(
        UnservablePort{"BBSTYPE DOORSYS\r\nPORT1 3F8 16\r\n", "COM1:",
                       "ERROR: COM1: IRQ 16 is above 15, so no interrupt line serves the port"},
        UnservablePort{"BBSTYPE DOORSYS\r\nPORT2 2F8 255\r\n", "COM2:", "ERROR: COM2: IRQ 255 is above 15"},
        UnservablePort{"BBSTYPE DOORSYS\r\n", "COM5:", "ERROR: COM5 is not a port of this machine (COM1 to COM4)"}));
