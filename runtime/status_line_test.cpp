/*
 * Checks the status row, the elapsed time, the time limit and the cursor shape against a virtual
 * clock, a scripted line and a simulated screen. StartAt sets the clock and the door's recorded
 * start to the same moment, so the elapsed time begins at zero and Advance then moves it. The
 * tests update the row and read back text, colours and cursor from the screen, and what the caller
 * received from the line.
 */
#include "runtime/status_line.h"

#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/text_screen.h"
#include "platform/pc/video_adapters.h"
#include "runtime/door_state.h"
#include "runtime/key_input.h"
#include "support/door_test.h"
#include "support/scripted_fossil.h"

namespace {
struct StatusLineTest : DoorTest {
    void SetUp() override {
        DoorTest::SetUp();
        InstallScriptedFossil();
        door.statusForeground = 7;
        door.statusBackground = 1;
        door.localColor = true;
        SetUpStatusLineCaller();
    }
    void StartAt(int hour, int minute, int second) {
        UseVirtualClock(hour * 3600 + minute * 60 + second, 24 * 3600 * 1000ull);
        door.startHour = hour;
        door.startMinute = minute;
        door.startSecond = second;
    }
    void Advance(int seconds) { AdvanceVirtualUs(seconds * 1'000'000ull); }
    std::string TimeField() { return ScreenRowText(25).substr(69); }
};

TEST_F(StatusLineTest, TheRowNamesTheCallerAndTheDoorAndCountsDown) {
    StartAt(10, 0, 0);
    UpdateStatusLine();
    const std::string row = ScreenRowText(25);
    EXPECT_EQ(row.substr(0, 10), "JOHN SMITH");
    EXPECT_EQ(row.substr(31, 16), "Tolvane - Node 1") << "a 16-character label starts at column 32";
    // Of ten minutes one is shown as its 60 seconds: 10 - 1 - 0 gives 9, 60 - 0 gives 60.
    EXPECT_EQ(TimeField(), "9:60");
    EXPECT_EQ(ScreenCellAt(1, 25).attribute, 0x17);
    EXPECT_EQ(ScreenCellAt(80, 25).attribute, 0x17);

    Advance(4 * 60 + 15);
    UpdateStatusLine();
    EXPECT_EQ(TimeField(), "5:45");
}

// The label stands at column 40 minus half its length, the half rounded down.
TEST_F(StatusLineTest, TheLabelColumnForLabelsOfOddAndEvenLength) {
    const struct {
        int node;
        const char* doorName;
        int column;
    } cases[] = {{1, "Tolvane", 32}, {10, "Tolvane", 32}, {100, "Tolvane", 31}, {7, "Door", 34}};
    // Node 100 makes 18 characters, 40 - 9 = 31; node 10 makes 17, 40 - 8 = 32; Door with node 7
    // makes 13, 40 - 6 = 34.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        StartAt(10, 0, 0);
        door.nodeNumber = static_cast<std::uint8_t>(c.node);
        door.doorName = c.doorName;
        // Only a set flag redraws the label; after the first case an update would otherwise change
        // the time alone.
        door.statusRedraw = true;
        UpdateStatusLine();
        const std::string label = std::string(c.doorName) + " - Node " + std::to_string(c.node);
        EXPECT_EQ(ScreenRowText(25).find(label), static_cast<std::size_t>(c.column - 1));
    }
}

TEST_F(StatusLineTest, TheUpdateLeavesTheWindowCursorAndColoursAsItFoundThem) {
    StartAt(10, 0, 0);
    // A screen file's ANSI codes set blinking yellow on red; the door's record still says black.
    SetTextColor(14 + 16);
    SetTextBackground(4);
    door.localForeground = 0;
    door.localBackground = 0;
    MoveCursor(5, 7);
    UpdateStatusLine();
    EXPECT_EQ(CursorX(), 5);
    EXPECT_EQ(CursorY(), 7);
    EXPECT_EQ(CurrentWindow().bottom, 24);
    // Blink 0x80, background 4 as 0x40 and foreground 14 as 0x0E.
    EXPECT_EQ(TextAttribute(), 0xCE) << "the colour in force before the update";
    EXPECT_EQ(door.localForeground, 0);
    EXPECT_FALSE(CursorHidden());
    EXPECT_EQ(CursorStartLine(), 14) << "a VGA with a 16-line font shows lines 14..15";
    EXPECT_EQ(CursorEndLine(), 15);
}

TEST_F(StatusLineTest, ElapsedTimeRunsAcrossMidnight) {
    StartAt(23, 50, 0);
    Advance(20 * 60);
    int hours, minutes, seconds;
    ElapsedTime(hours, minutes, seconds);
    EXPECT_EQ(hours * 60 + minutes, 20);
    EXPECT_EQ(seconds, 0);
    door.minutesAllowed = 30;
    EXPECT_EQ(MinutesLeft(), 10);
}

TEST_F(StatusLineTest, TheTimeLimitEndsTheDoorOnBothScreens) {
    StartAt(10, 0, 0);
    Advance(10 * 60 - 1);
    // The exit code is 0 whether or not the limit strikes, so the text sent tells the two runs
    // apart.
    EXPECT_EQ(RunProgram([] { UpdateStatusLine(); }), 0);
    EXPECT_EQ(Fossil().sent, "") << "a second before the limit the caller still has 0:1";
    EXPECT_EQ(TimeField(), "0:1");
    Advance(1);
    // At 600 seconds no minute is left: the row shows 10 - 1 - 10 = -1 and 60 - 0 = 60.
    const int exitCode = RunProgram([] { UpdateStatusLine(); });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(Fossil().sent, "(*** Time limit exceeded ***)\r\n\r\n");
    // Locally the message follows the time on the bottom row, wraps and scrolls the screen.
    EXPECT_EQ(ScreenRowText(22).substr(69), "-1:60   (**");
    // The wrap and the two line ends scroll the full-height window three times, which lifts row 25
    // to row 22.
    EXPECT_EQ(ScreenRowText(23), "* Time limit exceeded ***)");
}

TEST_F(StatusLineTest, WithTheStatusLineOffTheTimeLimitIsNeverTested) {
    StartAt(10, 0, 0);
    door.statusLineEnabled = false;
    door.localMode = false;
    // An hour is far past the limit, yet GetKey returns the key instead of ending the door.
    Advance(60 * 60);
    Fossil().Receive("k");
    EXPECT_EQ(GetKey(), 'k');
    EXPECT_EQ(ScreenRowText(25), "");
}

// The restored cursor is the underline of the adapter's font: its last two scan lines.
TEST_F(StatusLineTest, CursorShapeFollowsTheAdapter) {
    const struct {
        const char* name;
        DisplayAdapter adapter;
        int type;
        int height;
    } cases[] = {
        {"MDA", DisplayAdapter::mda, 0, 14},
        {"CGA", DisplayAdapter::cga, 1, 8},
        {"EGA with a monochrome display", DisplayAdapter::egaMono, 2, 14},
        {"VGA", DisplayAdapter::vga, 3, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BootVideoBiosOf(c.adapter);
        EXPECT_EQ(AdapterType(), c.type);
        EXPECT_EQ(CharacterHeight(), c.height);
        HideCursor();
        EXPECT_TRUE(CursorHidden());
        ShowCursor();
        EXPECT_FALSE(CursorHidden());
        EXPECT_EQ(CursorStartLine(), c.height - 2);
        EXPECT_EQ(CursorEndLine(), c.height - 1);
    }
}
}  // namespace
