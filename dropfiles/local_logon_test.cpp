/*
 * Plays a local logon from start to end: LogOnLocally queues the keys, runs the program and
 * returns its exit code, and the tests then compare the screen, the names and the node. The
 * keyboard, the screen and door are shared, so loops reset them before each case.
 */
#include "support/drop_file_test.h"
#include "platform/dos/clock.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/parameters.h"

namespace {
using LocalLogonTest = DoorTest;

// The keys must be queued before the run, because the logon reads them while it runs. Node 4 and
// port 2 are marks: a test can see from them whether the logon changed the value or left it alone.
int LogOnLocally(const std::string& typed, std::vector<std::string> parameters = {}) {
    SetProgramParameters(parameters);
    UseBoard(boardLocal);
    door.sysopFirstName = "Jane";
    door.sysopLastName = "Doe";
    door.comPort = 2;
    door.nodeNumber = 4;
    KeyboardPushText(typed);
    return ReadDropFileAsProgram();
}

// A bare return chooses the sysop, whose name is shown as set but stored in capitals. The borders
// have 31 lines between two corners, 33 characters in all.
TEST_F(LocalLogonTest, ShowsTheTitleBoxAndAsksTheName) {
    ASSERT_EQ(LogOnLocally("\r"), 0);
    const std::string top = "\xDA" + std::string(31, '\xC4') + "\xBF";
    const std::string title = "\xB3" + std::string(10, ' ') + "Local Logon" + std::string(10, ' ') + "\xB3";
    const std::string bottom = "\xC0" + std::string(31, '\xC4') + "\xD9";
    EXPECT_EQ(ScreenText(), "\n" + top + "\n" + title + "\n" + bottom +
                                "\n\nPlease enter your name below (or leave blank for Jane Doe):\n>");
    EXPECT_EQ(door.userFirstName, "JANE");
    EXPECT_EQ(door.userLastName, "DOE");
    EXPECT_TRUE(door.localMode);
    EXPECT_EQ(door.graphicsMode, 3);
    EXPECT_TRUE(door.userAnsi);
    EXPECT_EQ(door.minutesAllowed, 120);
    EXPECT_EQ(door.securityLevel, 255);
    // The port set before the run is kept; it is the speed that is 0 for a local caller.
    EXPECT_EQ(door.comPort, 2);
    EXPECT_EQ(door.baudRate, 0);
}

// A second word on the first line answers both questions, and the last name is asked only when the
// split leaves it empty. In the last case each backspace removes one character: "bobb" becomes
// "bob" and then "bobx", and "jo" is rubbed out before "jones".
TEST_F(LocalLogonTest, Answers) {
    const struct {
        const char* typed;
        const char* first;
        const char* last;
        bool askedLastName;
    } cases[] = {
        {"bob smith\r", "BOB", "SMITH", false},
        {"mary ann lee\r", "MARY", "ANNLEE", false},
        {"bob\rvan dyke\r", "BOB", "VAN DYKE", true},
        {"bob\r\r", "BOB", "", true},
        {"   \rlee\r", "", "LEE", true},
        {"bobb\bx jo\b\bjones\r", "BOBX", "JONES", false},  // the console's own editing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ResetEverything();
        ASSERT_EQ(LogOnLocally(c.typed), 0);
        EXPECT_EQ(door.userFirstName, c.first);
        EXPECT_EQ(door.userLastName, c.last);
        EXPECT_EQ(ScreenText().find("Please enter your last name:\n>") != std::string::npos, c.askedLastName);
        EXPECT_EQ(KeyboardQueued(), 0u);  // no third question
    }
}

TEST_F(LocalLogonTest, LongAnswerIsCutToTheNameFields) {
    // The console keeps 126 characters, so the blank and the second word are lost: the last name is asked.
    ASSERT_EQ(LogOnLocally(std::string(200, 'a') + " " + std::string(10, 'b') + "\r" + std::string(40, 'c') + "\r"), 0);
    EXPECT_EQ(door.userFirstName, std::string(30, 'A'));
    EXPECT_EQ(door.userLastName, std::string(30, 'C'));
}

// 300 - 256 = 44 and 65537 - 65536 = 1, as only the low bits reach the node. 32768 turns negative
// in 16 bits and is ignored like 0 and -2. Of "12" and "5" only the first parameter counts.
TEST_F(LocalLogonTest, FirstParameterGivesTheNode) {
    const struct {
        std::vector<std::string> parameters;
        std::uint8_t node;  // 4 is the node the command line left
    } cases[] = {
        {{"3"}, 3},     {{}, 4},        {{"/N3"}, 4},    {{"0"}, 4},      {{"-2"}, 4},
        {{"300"}, 44},  {{"65537"}, 1}, {{"32768"}, 4},  {{"12", "5"}, 12},
    };
    // The reset also clears the keyboard, the screen and the node of the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.empty() ? "none" : c.parameters.front());
        ResetEverything();
        ASSERT_EQ(LogOnLocally("\r", c.parameters), 0);
        EXPECT_EQ(door.nodeNumber, c.node);
    }
}
}  // namespace

namespace {
// The keyboard is checked before anything is drawn or asked, so the question must not appear
// although keys are queued. The exit code is 1, where a missing drop file ends with 0.
TEST_F(LocalLogonTest, WithoutAKeyboardEndsAtOnceWithExitCode1AndSaysWhy) {
    SetKeyboardMissing("the door has no controlling terminal");
    KeyboardPushText("typed anyway\r");  // never read: there is no keyboard to type on
    ASSERT_EQ(LogOnLocally(""), 1);
    EXPECT_NE(ScreenText().find("ERROR: The local logon needs the sysop's keyboard\n"
                                "the door has no controlling terminal"),
              std::string::npos)
        << ScreenText();
    EXPECT_EQ(ScreenText().find("Please enter your name"), std::string::npos);
    EXPECT_EQ(MonotonicMs(), 0u);  // no pause
}
}  // namespace
