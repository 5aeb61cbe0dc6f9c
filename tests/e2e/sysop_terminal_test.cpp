// The door at the sysop's terminal: the real binary under a pseudo-terminal that is its
// controlling terminal, read through a terminal emulator.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <string>

#include "support/scratch_directory.h"
#include "support/pty_sysop.h"

namespace {
// The PC's colours as a 16-colour terminal numbers them (blue-green-red against red-green-blue).
constexpr int terminalColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
constexpr std::string_view enterAlternateScreen = "\x1b[?1049h";

PtySysopOptions Door(const ScratchDirectory& directory, std::vector<std::string> environment = {}) {
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    return {{TOLVANE_BINARY}, std::move(environment), directory.Path(), {}};
}

void ExpectTerminalRestored(const PtySysop& sysop) {
    EXPECT_FALSE(sysop.AlternateScreen());
    EXPECT_TRUE(sysop.CursorVisible());
    EXPECT_TRUE(SameTerminalModes(sysop.InitialModes(), sysop.CurrentModes()));
}

const std::string localControlFile = "BBSTYPE LOCAL\r\nSYSOPFIRST Jane\r\nSYSOPLAST Doe\r\n";

TEST(SysopTerminal, TheDoorRunsAtTheSysopsTerminalAndLeavesItAsItWas) {
    ScratchDirectory directory;
    directory.Write("tolvane.ctl", localControlFile);
    PtySysop sysop(Door(directory));
    ASSERT_TRUE(sysop.WaitForText("(or leave blank for Jane Doe):")) << sysop.ScreenText();
    EXPECT_TRUE(sysop.AlternateScreen());
    EXPECT_FALSE(SameTerminalModes(sysop.InitialModes(), sysop.CurrentModes())) << "keys are read raw";
    EXPECT_NE(sysop.ScreenText().find("┌───────────────────────────────┐\n│          Local Logon          │\n└"),
              std::string::npos)
        << "code page 437 box glyphs\n"
        << sysop.ScreenText();

    sysop.Type("bob smith\r");
    ASSERT_TRUE(sysop.WaitForText("Press any key to continue:")) << sysop.ScreenText();
    // The status line: the caller's names, the door's label from column 32.
    ASSERT_TRUE(sysop.WaitForText("Tolvane - Node 1"));
    const std::string status = sysop.RowText(25);
    EXPECT_EQ(status.substr(0, 9), "BOB SMITH") << status;
    EXPECT_EQ(status.substr(31, 16), "Tolvane - Node 1") << status;
    EXPECT_TRUE(sysop.CursorVisible());
    // A frame may arrive in pieces, and the status line is drawn (and ticks every second) before
    // the cursor goes back: what counts is where each frame leaves it.
    EXPECT_TRUE(sysop.WaitFor([&] { return sysop.CursorRow() == 7 && sysop.CursorColumn() == 28; }))
        << "the cursor follows the prompt, not the status line: it is at row " << sysop.CursorRow() << ", column "
        << sysop.CursorColumn();

    sysop.Type("\x1b[C");  // a cursor key is a key too (Up and Down are the sysop's minutes)
    ASSERT_TRUE(sysop.WaitForExit()) << sysop.ScreenText();
    EXPECT_EQ(sysop.ExitCode(), 0);
    ExpectTerminalRestored(sysop);
}

TEST(SysopTerminal, ColoursFollowWhatTheTerminalHas) {
    // Light cyan text and the light grey on blue status line: 16 colours where the terminal has
    // them, bold for the bright half with 8, bold and reverse video without colours.
    struct Case {
        const char* term;
        int textForeground;
        bool textBold;
        int statusBackground;
        bool statusReverse;
    };
    const Case cases[] = {
        {"xterm-256color", terminalColour[11], false, terminalColour[1], false},
        {"xterm", terminalColour[3], true, terminalColour[1], false},
        {"vt100", -1, true, -1, true},
    };
    ScratchDirectory directory;
    directory.Write("tolvane.ctl", localControlFile);
    for (const Case& c : cases) {
        PtySysop sysop(Door(directory, {std::string("TERM=") + c.term}));
        ASSERT_TRUE(sysop.WaitForText("(or leave blank for Jane Doe):")) << c.term << "\n" << sysop.ScreenText();
        sysop.Type("bob smith\r");
        ASSERT_TRUE(sysop.WaitForText("Tolvane - Node 1")) << c.term << "\n" << sysop.ScreenText();
        ASSERT_EQ(sysop.CellAt(1, 1).character, U'T') << c.term;
        EXPECT_EQ(sysop.CellAt(1, 1).foreground, c.textForeground) << c.term;
        EXPECT_EQ(sysop.CellAt(1, 1).bold, c.textBold) << c.term;
        EXPECT_EQ(sysop.CellAt(1, 25).background, c.statusBackground) << c.term;
        EXPECT_EQ(sysop.CellAt(1, 25).reverse, c.statusReverse) << c.term;
        sysop.Type("\r");
        EXPECT_TRUE(sysop.WaitForExit()) << c.term;
        ExpectTerminalRestored(sysop);
    }
}

TEST(SysopTerminal, APageSoundsAtTheSysopsTerminal) {
    // /R takes the console for a RIP terminal, so the menu waits for "p". Off a virtual console
    // every tone of the page rings the terminal's bell once.
    ScratchDirectory directory;
    directory.Write("tolvane.ctl", localControlFile);
    PtySysopOptions options = Door(directory);
    options.argv.push_back("/R");
    PtySysop sysop(options);
    ASSERT_TRUE(sysop.WaitForText("(or leave blank for Jane Doe):")) << sysop.ScreenText();
    sysop.Type("\r");
    ASSERT_TRUE(sysop.WaitForText("JANE DOE")) << sysop.ScreenText();
    const int bellsBefore = sysop.Bells();
    sysop.Type("p");
    ASSERT_TRUE(sysop.WaitForText("Hit any key to enter Tolvane!")) << sysop.ScreenText();
    EXPECT_NE(sysop.ScreenText().find("JANE DOE is requesting you to join him in TOLVANE."), std::string::npos);
    ASSERT_TRUE(sysop.WaitFor([&] { return sysop.Bells() >= bellsBefore + 2; }))
        << "the high and the low tone of the first ring";

    // The sysop answers; the chat starts after the ring. Without a chat screen to take it, the
    // answering key is the first key of the first chat line: Enter leaves that line empty.
    sysop.Type("\r");
    ASSERT_TRUE(sysop.WaitForText("Type \"x\" on a blank line to exit TOLVANE.")) << sysop.ScreenText();
    EXPECT_EQ(sysop.Bells(), bellsBefore + 2) << "one ring only";
    sysop.Type("x\r");
    ASSERT_TRUE(sysop.WaitForExit()) << sysop.ScreenText();
    EXPECT_EQ(sysop.ExitCode(), 0);
    ExpectTerminalRestored(sysop);
}

struct SignalEnd {
    const char* name;
    int signal;
    bool orderly;  // ends through the exit handler with code 0
};

class SysopTerminalEnd : public ::testing::TestWithParam<SignalEnd> {};

TEST_P(SysopTerminalEnd, TheTerminalIsRestored) {
    const SignalEnd& end = GetParam();
    ScratchDirectory directory;
    directory.Write("tolvane.ctl", localControlFile);
    PtySysop sysop(Door(directory));
    ASSERT_TRUE(sysop.WaitForText("Please enter your name")) << sysop.ScreenText();
    ASSERT_TRUE(sysop.AlternateScreen());
    ::kill(sysop.Pid(), end.signal);
    ASSERT_TRUE(sysop.WaitForExit());
    if (end.orderly)
        EXPECT_EQ(sysop.ExitCode(), 0);
    else
        EXPECT_NE(sysop.ExitCode(), 0);
    ExpectTerminalRestored(sysop);
}

INSTANTIATE_TEST_SUITE_P(Signals, SysopTerminalEnd,
                         ::testing::Values(SignalEnd{"HangUp", SIGHUP, true}, SignalEnd{"Terminate", SIGTERM, true},
                                           SignalEnd{"Interrupt", SIGINT, true}, SignalEnd{"Quit", SIGQUIT, true},
                                           SignalEnd{"CpuLimit", SIGXCPU, true}, SignalEnd{"User1", SIGUSR1, true},
                                           SignalEnd{"Segfault", SIGSEGV, false}, SignalEnd{"Abort", SIGABRT, false},
                                           SignalEnd{"BusError", SIGBUS, false},
                                           SignalEnd{"FloatingPoint", SIGFPE, false},
                                           SignalEnd{"IllegalInstruction", SIGILL, false},
                                           SignalEnd{"Trap", SIGTRAP, false}, SignalEnd{"BadSystemCall", SIGSYS, false}),
                         [](const ::testing::TestParamInfo<SignalEnd>& info) { return info.param.name; });

TEST(SysopTerminal, NothingIsDrawnWhereTheCallerIsOnTheTerminal) {
    // Without a control file the door reports it on the local screen, rings, waits and ends: on a
    // terminal of its own the sysop sees that; otherwise nothing of it may reach the terminal.
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        bool drawn;
    };
    // With the screen switched off the terminal is only the door's standard error: the report
    // reaches it as plain lines, nothing else does.
    const Case cases[] = {
        {"a terminal of its own", {"TOLVANE_COM1=listen:0"}, true},
        {"the caller on stdio", {"TOLVANE_COM1=stdio"}, false},
        {"the caller on a descriptor of the terminal", {"TOLVANE_COM3=fd:0"}, false},
        {"the caller on the terminal by its alias", {"TOLVANE_COM2=/dev/tty"}, false},
        {"switched off", {"TOLVANE_SYSOP_SCREEN=off", "TOLVANE_LOG=off"}, false},
    };
    ScratchDirectory directory;
    std::vector<std::unique_ptr<PtySysop>> seats;
    for (const Case& c : cases) seats.push_back(std::make_unique<PtySysop>(Door(directory, c.environment)));
    for (std::size_t i = 0; i < seats.size(); ++i) {
        PtySysop& sysop = *seats[i];
        const Case& c = cases[i];
        if (c.drawn) {
            EXPECT_TRUE(sysop.WaitForText("ERROR: Configuration file, tolvane.ctl, is missing!")) << c.name;
        }
        ASSERT_TRUE(sysop.WaitForExit()) << c.name;
        EXPECT_NE(sysop.ExitCode(), 0) << c.name;
        if (c.drawn) {
            EXPECT_NE(sysop.Output().find(enterAlternateScreen), std::string::npos) << c.name;
            EXPECT_EQ(sysop.Bells(), 4) << c.name << ": two bells before the report, two after";
            ExpectTerminalRestored(sysop);
        } else {
            const bool standardError = std::string(c.name) == "switched off";
            EXPECT_EQ(sysop.Output(), standardError ? "ERROR: Configuration file, tolvane.ctl, is missing!\r\n"
                                                      "Looked for tolvane.ctl and quil.ctl in " +
                                                          directory.Path() + "\r\n"
                                                    : "")
                << c.name;
            EXPECT_TRUE(SameTerminalModes(sysop.InitialModes(), sysop.CurrentModes())) << c.name;
        }
    }
}

TEST(SysopTerminal, ASmallTerminalSaysSoAndKeepsTheStatusRowAndTheCursorInView) {
    // A chat that goes down the screen in a 60x20 window: the top row says the terminal is too
    // small, the bottom row is the status row, and the window between follows the cursor to the
    // newest line. Made 80x25, the terminal shows the whole screen as it is.
    ScratchDirectory directory;
    directory.Write("tolvane.ctl", localControlFile);
    PtySysopOptions options = Door(directory);
    options.argv.push_back("/R");
    options.rows = 20;
    options.columns = 60;
    PtySysop sysop(options);
    ASSERT_TRUE(sysop.WaitForText("(or leave blank for Jane Doe):")) << sysop.ScreenText();
    EXPECT_NE(sysop.RowText(1).find("Too small, 60x20 < 80x25: rows 1-18"), std::string::npos) << sysop.RowText(1);
    sysop.Type("\r");
    ASSERT_TRUE(sysop.WaitForText("JANE DOE")) << sysop.ScreenText();
    sysop.Type("p");
    ASSERT_TRUE(sysop.WaitForText("Hit any key to enter Tolvane!")) << sysop.ScreenText();
    sysop.Type("\r");
    ASSERT_TRUE(sysop.WaitForText("Type \"x\" on a blank line to exit TOLVANE.")) << sysop.ScreenText();
    constexpr int chatLines = 20;  // from row 4 to row 23 of the door's screen
    for (int i = 1; i <= chatLines; ++i) sysop.Type("line " + std::to_string(i) + "\r");

    // Screen rows 7..24 in terminal rows 2..19: the cursor on the empty row after the last line.
    ASSERT_TRUE(sysop.WaitFor([&] { return sysop.RowText(18) == "line 20" && sysop.CursorRow() == 19; }))
        << sysop.ScreenText();
    EXPECT_EQ(sysop.RowText(1).substr(0, 36), "Too small, 60x20 < 80x25: rows 7-24,") << sysop.RowText(1);
    EXPECT_EQ(sysop.RowText(2), "line 4");
    EXPECT_EQ(sysop.CursorColumn(), 1);
    EXPECT_TRUE(sysop.CursorVisible());
    const std::string status = sysop.RowText(20);
    EXPECT_EQ(status.substr(0, 28), "JANE DOE  Tolvane - Node 1  ") << "the status row, squeezed: " << status;
    EXPECT_TRUE(std::regex_match(status.substr(28), std::regex(R"(\d+:\d\d)"))) << "with the time left: " << status;

    sysop.Resize(25, 80);
    ASSERT_TRUE(sysop.WaitFor([&] { return sysop.RowText(23) == "line 20"; })) << sysop.ScreenText();
    EXPECT_EQ(sysop.ScreenText().find("Too small"), std::string::npos) << sysop.ScreenText();
    EXPECT_NE(sysop.RowText(1).find("Type \"x\" on a blank line"), std::string::npos) << sysop.ScreenText();
    EXPECT_EQ(sysop.RowText(4), "line 1");
    EXPECT_EQ(sysop.RowText(25).substr(31, 16), "Tolvane - Node 1") << sysop.RowText(25);
    EXPECT_EQ(sysop.CursorRow(), 24);
    EXPECT_EQ(sysop.CursorColumn(), 1);

    sysop.Type("x\r");
    ASSERT_TRUE(sysop.WaitForExit()) << sysop.ScreenText();
    EXPECT_EQ(sysop.ExitCode(), 0);
    ExpectTerminalRestored(sysop);
}
}  // namespace
