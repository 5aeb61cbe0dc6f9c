#include "runtime/sysop_keys.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/machine_steps.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"
#include "runtime/door_status.h"
#include "runtime/key_input.h"
#include "runtime/status_line.h"
#include "support/door_test.h"
#include "support/scripted_fossil.h"

namespace {
constexpr std::uint64_t keyAtMs = 1000;  // after the start at 10:00:00 on the virtual clock

// What the program saw: the keys its flow read, and the status row just after the sysop's key.
std::string flowKeys;
std::string statusAfterKey;

bool ShownInTheWindow(const std::string& line) {
    for (int row = 1; row < screenLines; ++row)
        if (ScreenRowText(row) == line) return true;
    return false;
}

void IdleUntil(std::uint64_t ms) {
    while (MonotonicMs() < ms) MachineIdle();
}

struct SysopKeysTest : DoorTest {
    std::uint64_t start = 0;
    void SetUp() override {
        DoorTest::SetUp();
        Prepare();
    }
    // A fresh door at 10:00:00 with ten minutes, its log empty.
    void Prepare() {
        ResetEverything();
        std::filesystem::remove(TestDirectory() + "/tolvane.log");
        InstallScriptedFossil();
        UseVirtualClock(10 * 3600, 24 * 3600 * 1000ull);
        start = MonotonicMs();
        door.startHour = 10;
        door.statusLineEnabled = true;
        SetUpStatusLineCaller();
        flowKeys.clear();
        statusAfterKey.clear();
    }
    void PushSysopKey(std::uint8_t scanCode, std::uint64_t afterMs = keyAtMs) {
        KeyboardPushExtendedAt(start + afterMs, scanCode);
    }
    std::string Log() const {
        std::ifstream in(TestDirectory() + "/tolvane.log", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// The status line is drawn once at the start and never again by the flow: whatever it shows
// after the key, the key itself drew.
void WatchTheStatusLine() {
    InstallSysopKeys();
    UpdateStatusLine();
    IdleUntil(MonotonicMs() + keyAtMs + 2);
    statusAfterKey = ScreenRowText(25);
}

TEST_F(SysopKeysTest, MinutesGivenOrTakenShowOnTheStatusLineAtOnce) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> keys;
        int minutesLeft;
        const char* timeField;  // from column 70
        const char* logged;
    };
    const Case cases[] = {
        {"Alt-A gives five", {scan::altA}, 15, "14:59", "the sysop gave 5 minutes; 15 left"},
        {"Alt-T takes five", {scan::altT}, 5, "4:59", "the sysop took 5 minutes; 5 left"},
        {"twice", {scan::altA, scan::altA}, 20, "19:59", "the sysop gave 5 minutes; 20 left"},
        {"and back", {scan::altA, scan::altT}, 10, "9:59", "the sysop took 5 minutes; 10 left"},
        {"Up gives one", {scan::up}, 11, "10:59", "the sysop gave 1 minute; 11 left"},
        {"Down takes one", {scan::down, scan::down}, 8, "7:59", "the sysop took 1 minute; 8 left"},
    };
    for (const Case& c : cases) {
        Prepare();
        for (std::uint8_t key : c.keys) PushSysopKey(key);
        EXPECT_EQ(RunProgram(&WatchTheStatusLine), 0) << c.name;
        EXPECT_EQ(door.extraMinutes, c.minutesLeft - 10) << c.name;
        EXPECT_EQ(MinutesLeft(), c.minutesLeft) << c.name;
        EXPECT_EQ(statusAfterKey.substr(0, 10), "JOHN SMITH") << c.name;
        EXPECT_EQ(statusAfterKey.substr(69), c.timeField) << c.name << ": " << statusAfterKey;
        EXPECT_NE(Log().find(c.logged), std::string::npos) << c.name << "\n" << Log();
        EXPECT_EQ(KeyboardQueued(), 0u) << c.name;
    }
}

TEST_F(SysopKeysTest, TakingTheLastMinutesEndsTheDoorOnTheTimeLimit) {
    door.minutesAllowed = 3;
    PushSysopKey(scan::altT);
    RunProgram(&WatchTheStatusLine);
    EXPECT_TRUE(statusAfterKey.empty()) << "the program did not go on";
    EXPECT_EQ(PublishDoorEnding(), "time limit");
    EXPECT_NE(Fossil().sent.find("(*** Time limit exceeded ***)\r\n"), std::string::npos) << Fossil().sent;
}

TEST_F(SysopKeysTest, FOneShowsTheKeysOnTheStatusLineForAFewSeconds) {
    PushSysopKey(scan::f1);
    RunProgram([] {
        WatchTheStatusLine();
        IdleUntil(MonotonicMs() + 6000);
        UpdateStatusLine();  // the flow's next update, past the help's time
        flowKeys = ScreenRowText(25);
    });
    EXPECT_EQ(statusAfterKey.substr(0, sysopKeysHelp.size()), sysopKeysHelp) << statusAfterKey;
    EXPECT_EQ(flowKeys.substr(0, 10), "JOHN SMITH") << flowKeys;
    EXPECT_EQ(door.extraMinutes, 0);
}

// The flow waits for a key (the caller's or the local one); the sysop's keys never reach it, and
// Alt-H ends the door as a lost carrier does, the log and the ending saying who did it.
void ReadKeysUntilTheEnd() {
    InstallSysopKeys();
    for (;;) flowKeys.push_back(static_cast<char>(GetKey()));
}

TEST_F(SysopKeysTest, AltHHangsUpOnTheCallerAndNoSysopKeyReachesTheFlow) {
    KeyboardPushAt(start + 500, 'a');
    PushSysopKey(scan::altA, 600);
    PushSysopKey(scan::f1, 700);
    KeyboardPushExtendedAt(start + 800, scan::f2);  // not a sysop key: the flow's
    PushSysopKey(scan::altH);
    KeyboardPushAt(start + 1500, 'b');
    EXPECT_EQ(RunProgram(&ReadKeysUntilTheEnd), 0);
    EXPECT_EQ(flowKeys, std::string("a") + static_cast<char>(scan::f2)) << "b came after the hang-up";
    EXPECT_LT(MonotonicMs(), start + 1500);
    EXPECT_TRUE(door.carrierLost);
    EXPECT_EQ(PublishDoorEnding(), "hung up by the sysop");
    EXPECT_TRUE(ShownInTheWindow("Carrier Dropped, returning to BBS."));
    EXPECT_EQ(Fossil().sent.find(static_cast<char>(scan::altH)), std::string::npos) << "nothing of it reached the caller";
    EXPECT_NE(Log().find("the sysop hung up on the caller"), std::string::npos) << Log();
}
}  // namespace
