/*
 * Checks colours, text and clearing on both sides at once: the bytes sent to the caller are read
 * from the scripted FOSSIL, the local result from the text attribute, cursor and screen rows.
 * Colour changes depend on the state in door, so tests set the current colours directly, which
 * sends nothing, and then call the setter under test.
 */
#include "runtime/output.h"

#include <string>

#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"
#include "support/door_test.h"
#include "support/scripted_fossil.h"

namespace {
// Bound once, before any test runs, while SetUp installs the scripted FOSSIL anew for each test.
// Fossil() must therefore keep returning the same object, or this reference would look at an old
// one.
std::string& sent = Fossil().sent;

struct OutputTest : DoorTest {
    void SetUp() override {
        DoorTest::SetUp();
        InstallScriptedFossil();
        door.localColor = true;
        door.currentForeground = 7;
        door.currentBackground = 0;
    }
};

// The background stays the same during a step; it matters because a reset also loses it and it may
// have to be sent again.
struct ForegroundStep {
    const char* name;
    int background;
    int previous;
    int next;
    const char* expected;
};

// Colours 0 to 7 are normal, 8 adds bright and 16 adds blink. Bright or blink can be added alone,
// but losing either takes a reset (0), after which the attributes still wanted and a background
// other than black are named again: 17 to 10 on red gives 0;1;32;41. The PC and ANSI numbers have
// red and blue exchanged, so PC colour 4 is sent as 31 and 1 as 34.
constexpr ForegroundStep foregroundSteps[] = {
    {"normal to normal", 0, 3, 4, "\x1b[31m"},
    {"bright to normal", 0, 12, 4, "\x1b[0;31m"},
    {"bright to normal on green", 2, 12, 4, "\x1b[0;31;42m"},
    {"blinking to normal on blue", 1, 20, 3, "\x1b[0;36;44m"},
    {"bright blinking to normal", 0, 28, 1, "\x1b[0;34m"},
    {"white to cyan on blue", 1, 15, 3, "\x1b[0;36;44m"},
    {"normal to bright", 0, 4, 12, "\x1b[1;31m"},
    {"bright to bright", 3, 9, 14, "\x1b[33m"},
    {"blinking to bright on red", 4, 17, 10, "\x1b[0;1;32;41m"},
    {"bright blinking to bright", 0, 25, 11, "\x1b[0;1;36m"},
    {"normal to blinking", 0, 2, 18, "\x1b[5;32m"},
    {"bright to blinking on cyan", 3, 9, 21, "\x1b[0;5;35;46m"},
    {"blinking to blinking", 0, 16, 22, "\x1b[33m"},
    {"bright blinking to blinking", 5, 30, 23, "\x1b[0;5;37;45m"},
    {"normal to bright blinking", 0, 4, 28, "\x1b[1;5;31m"},
    {"bright to bright blinking", 6, 8, 31, "\x1b[5;37m"},
    {"blinking to bright blinking", 0, 19, 27, "\x1b[1;36m"},
    {"bright blinking to bright blinking", 0, 24, 29, "\x1b[35m"},
    {"light grey on black resets", 0, 12, 7, "\x1b[0m"},
    {"light grey from blinking on black resets", 0, 28, 7, "\x1b[0m"},
    {"light grey on blue is a colour", 1, 12, 7, "\x1b[0;37;44m"},
};

TEST_F(OutputTest, ForegroundTransitionsSendTheAttributesTheStepNeeds) {
    for (const ForegroundStep& step : foregroundSteps) {
        sent.clear();
        door.currentBackground = static_cast<std::uint8_t>(step.background);
        door.currentForeground = static_cast<std::uint8_t>(step.previous);
        SetForeground(step.next);
        EXPECT_EQ(sent, step.expected) << step.name;
        EXPECT_EQ(door.currentForeground, step.next) << step.name;
        EXPECT_EQ(door.localForeground, step.next) << step.name;
    }
}

// Only black under light grey is the terminal's reset; every other step names the background.
TEST_F(OutputTest, BackgroundChangesLeaveBrightAndBlinkAlone) {
    // The reset is allowed just for foreground 7 exactly: 15 and 23 are also light grey in their
    // low three bits, but a reset would lose their bright or blink, so they get 40.
    const struct {
        int foreground, previous, next;
        const char* expected;
    } steps[] = {
        {12, 0, 1, "\x1b[44m"}, {7, 1, 0, "\x1b[0m"},  {12, 1, 0, "\x1b[40m"},
        {15, 2, 0, "\x1b[40m"}, {23, 3, 0, "\x1b[40m"}, {7, 0, 3, "\x1b[46m"},
    };
    for (const auto& step : steps) {
        sent.clear();
        door.currentForeground = static_cast<std::uint8_t>(step.foreground);
        door.currentBackground = static_cast<std::uint8_t>(step.previous);
        SetBackground(step.next);
        EXPECT_EQ(sent, step.expected) << step.foreground << " on " << step.previous << " to " << step.next;
        EXPECT_EQ(door.currentBackground, step.next);
        EXPECT_EQ(door.currentForeground, step.foreground);
        EXPECT_EQ(TextAttribute() & attr::backgroundMask, step.next << 4);
    }
}

// 32 and 8 are the first values past the foreground and background ranges. The local colour is set
// to 3, unlike the current 9, so that a needless local change would show.
TEST_F(OutputTest, UnchangedOrOutOfRangeColoursDoNothingAtAll) {
    door.currentForeground = 9;
    door.currentBackground = 2;
    SetTextColor(3);
    SetForeground(9);
    SetForeground(32);
    SetBackground(2);
    SetBackground(8);
    EXPECT_EQ(sent, "");
    EXPECT_EQ(door.currentForeground, 9);
    EXPECT_EQ(door.currentBackground, 2);
    EXPECT_EQ(TextAttribute() & attr::foregroundMask, 3);
}

TEST_F(OutputTest, LocalModeSendsNothingButKeepsTheColourState) {
    door.localMode = true;
    SetForeground(14);
    SetBackground(4);
    WriteLineBoth("hello");
    ClearBoth();
    EXPECT_EQ(sent, "");
    EXPECT_EQ(door.currentForeground, 14);
    EXPECT_EQ(door.currentBackground, 4);
    // Background 4 in the high half and foreground 14 in the low half give 0x4E.
    EXPECT_EQ(TextAttribute(), 0x4E);
}

// 28 is 16 + 8 + 4, so the caller gets bright, blink and red, while the local attribute stays at
// 7. The wanted colour is still recorded in door.localForeground.
TEST_F(OutputTest, MonoKeepsTheLocalColoursWhileTheCallerGetsEverySequence) {
    door.localColor = false;
    SetTextColor(7);
    SetForeground(28);
    SetBackground(1);
    EXPECT_EQ(sent, "\x1b[1;5;31m\x1b[44m");
    EXPECT_EQ(TextAttribute(), 0x07);
    EXPECT_EQ(door.localForeground, 28);
}

TEST_F(OutputTest, BlinkingColoursReachTheLocalScreenAsBlink) {
    SetForeground(28);
    EXPECT_EQ(TextAttribute(), attr::blink | 12);
}

// The text and its CR LF are cut together at 255 for the caller: 254 characters leave room for the
// CR alone, 300 leave none for either. The local line end is not cut. 255 characters would leave
// the cursor in column 16 of the fourth row, so column 1 proves it was written.
TEST_F(OutputTest, LineEndIsCutWithTheTextAtTwoHundredFiftyFiveCharacters) {
    const std::string text254(254, 'a');
    WriteLineBoth(text254);
    EXPECT_EQ(sent, text254 + "\r");
    EXPECT_EQ(CursorY(), 5) << "three full rows, 14 characters, then the local line end";
    EXPECT_EQ(CursorX(), 1);

    sent.clear();
    const std::string text300(300, 'b');
    WriteLineBoth(text300);
    EXPECT_EQ(sent, std::string(255, 'b'));
    EXPECT_EQ(CursorX(), 1);
}

// The bell goes to the caller unchanged but leaves no character in the local row.
TEST_F(OutputTest, WriteBothSendsEachCharacterAndShowsItPlainly) {
    SetWindow(1, 1, 80, 24);
    WriteBoth("Hi\x07\r\nthere");
    EXPECT_EQ(sent, "Hi\x07\r\nthere");
    EXPECT_EQ(ScreenRowText(1), "Hi");
    EXPECT_EQ(ScreenRowText(2), "there");
}

// "junk" is written to the local screen alone, so the clear sequence is all that the caller is
// sent.
TEST_F(OutputTest, ClearBothClearsTheRemoteScreenAndTheLocalWindow) {
    SetWindow(1, 1, 80, 24);
    StandardWrite("junk");
    MoveCursor(1, 25);
    ClearBoth();
    EXPECT_EQ(sent, "\x1b[2J");
    EXPECT_EQ(ScreenRowText(1), "");
    EXPECT_EQ(CursorX(), 1);
    EXPECT_EQ(CursorY(), 1);
}
}  // namespace
