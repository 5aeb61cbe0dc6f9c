/*
 * Plays keys into a scripted FOSSIL driver and the local keyboard, some at set times, and checks
 * which codes the key functions return and when. Times are compared to the millisecond, so the
 * pause after a key and the number of idle polls are part of what is tested. Tests that loop over
 * cases reset everything and install the driver again for each one.
 */
#include "runtime/key_input.h"

#include <string>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"
#include "support/door_test.h"
#include "support/scripted_fossil.h"

namespace {
struct KeyInputTest : DoorTest {
    void SetUp() override {
        DoorTest::SetUp();
        InstallScriptedFossil();
        door.statusLineEnabled = false;
    }
    // The reader blocks until a key comes, so count must not exceed the keys that the script
    // delivers.
    std::vector<int> Keys(int count, std::uint8_t (*read)() = &GetKey) {
        std::vector<int> keys;
        for (int i = 0; i < count; ++i) keys.push_back(read());
        return keys;
    }
};

// The length of keys is also the number of reads. Most sequences end in an ordinary character,
// which would come out late if a tail were left before it.
struct EscapeCase {
    const char* name;
    const char* remote;
    std::vector<int> keys;
};

TEST_F(KeyInputTest, RemoteEscapeSequencesBecomeControlCodes) {
    const EscapeCase cases[] = {
        {"up, down, right, left", "\x1b[A\x1b[B\x1b[C\x1b[D", {5, 24, 4, 19}},
        {"one digit is skipped", "\x1b[2A.", {5, '.'}},
        {"unknown final drops the sequence", "\x1b[Zq", {'q'}},
        {"ESC and a letter", "\x1bxy", {27, 'x', 'y'}},
        {"Ctrl-A and Ctrl-N are swallowed", "\x01" "a\x0e" "b", {'a', 'b'}},
        // Today's terminals: a sequence with parameters is taken whole.
        {"a modified cursor key is the plain key", "\x1b[1;5C\x1b[1;2A\x1b[1;3Dz", {4, 5, 19, 'z'}},
        {"Delete, F5 and a paste mark leave no tail", "\x1b[3~\x1b[15~\x1b[200~q", {'q'}},
        {"ESC O cursor keys; F1 as ESC O P gives no key", "\x1bOB\x1bOPk", {24, 'k'}},
        {"CR LF is one line end", "a\r\nb\r\r\n", {'a', 13, 'b', 13, 13}},
        {"a line feed alone or after another stays", "\n\r\n\nc", {10, 13, 10, 'c'}},
    };
    for (const EscapeCase& c : cases) {
        // The reset keeps a pushed-back key or a remembered carriage return from leaking into the
        // next case; what SetUp did is then repeated.
        ResetEverything();
        InstallScriptedFossil().Receive(c.remote);
        door.statusLineEnabled = false;
        EXPECT_EQ(Keys(static_cast<int>(c.keys.size())), c.keys) << c.name;
    }
}

TEST_F(KeyInputTest, EscapeAloneIsReturnedAfterThePause) {
    Fossil().Receive("\x1b");
    // At 20 ms, when GetKey looks for the rest of a sequence, this has not arrived, so the ESC
    // counts as a key of its own.
    Fossil().ReceiveAt(100, "z");
    EXPECT_EQ(GetKey(), 27);
    EXPECT_EQ(MonotonicMs(), 20u) << "returned after the pause, not when the next key came";
    EXPECT_EQ(GetKey(), 'z');
}

// A CR LF split across two reads, the second after the key wait looked: the line feed is never
// a key waiting, so a screen file that asks KeyWaiting does not stop for a key that never comes.
TEST_F(KeyInputTest, TheLineFeedOfACrLfIsNoKeyWaiting) {
    Fossil().Receive("\r");
    EXPECT_EQ(GetKey(), 13);
    // KeyWaiting takes this line feed off the line and drops it. That also ends the memory of the
    // carriage return, so the next line feed is a key.
    Fossil().Receive("\n");
    EXPECT_FALSE(KeyWaiting());
    Fossil().Receive("\n");
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(GetKey(), 10);
    // A key right behind the line feed is waiting: looking goes on past what is no key.
    Fossil().Receive("\r");
    EXPECT_EQ(GetKey(), 13);
    // Looking drops the line feed, goes on to the x and holds it for GetKey.
    Fossil().Receive("\nx");
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(GetKey(), 'x');
}

TEST_F(KeyInputTest, EveryKeyOfAPassIsFollowedByTwentyMilliseconds) {
    Fossil().Receive("ab");
    const std::uint64_t start = MonotonicMs();
    GetKey();
    GetKey();
    // Two keys make two pauses of 20 ms; the upper bound leaves less than 5 ms for everything
    // else.
    EXPECT_GE(MonotonicMs() - start, 40u);
    EXPECT_LT(MonotonicMs() - start, 45u);
}

TEST_F(KeyInputTest, LocalKeysAndExtendedKeysArriveAsTheirCodes) {
    KeyboardPush('h');
    KeyboardPushExtended(scan::f1);
    KeyboardPushExtended(scan::up);
    // The local up key stays its scan code 72; the change to Ctrl-E is made for escape sequences
    // alone.
    EXPECT_EQ(Keys(3), (std::vector<int>{'h', 59, 72}));
}

TEST_F(KeyInputTest, ARemoteCharacterInTheSamePollAsALocalKeyIsKeptForTheNextRead) {
    Fossil().Receive("r");
    KeyboardPush('L');
    // One poll reads both sides and the local key wins; the r is held and counts as waiting.
    EXPECT_EQ(WaitRawKey(), 'L');
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(WaitRawKey(), 'r');
}

TEST_F(KeyInputTest, FilteredKeysTurnControlAndHighCodesIntoDots) {
    // A lone line feed (no carriage return before it) is a key, and a filtered one.
    Fossil().Receive("\n\x07\x0b\x0c\x1f\x1b[A\x1b\x7f\xe9\x08\x09\x0d ~");
    // Fourteen reads with at most one 20 ms pause each end by about 280 ms, so F1 at 500 ms comes
    // after them.
    KeyboardPushExtendedAt(500, scan::f1);
    // ESC [ A is one key, Ctrl-E, and gives one dot. The ESC before DEL gives another, and DEL,
    // pushed back, the next: nine dots in all.
    EXPECT_EQ(Keys(14, &GetFilteredKey),
              (std::vector<int>{'.', '.', '.', '.', '.', '.', '.', '.', '.', 8, 9, 13, ' ', '~'}));
    // The scan code of F1 is 59, which is the semicolon.
    EXPECT_EQ(GetFilteredKey(), ';') << "a local extended key with a printable scan code stays printable";
}

TEST_F(KeyInputTest, CarrierLossEndsTheWaitWithItsMessage) {
    Fossil().carrierLostAtMs = 50;
    // CarrierDropped does not return, so the wait runs inside RunProgram, which gives back the
    // exit code.
    const int exitCode = RunProgram([] { GetKey(); });
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(door.carrierLost);
    // Row 2, because an empty line is written before the message.
    EXPECT_EQ(ScreenRowText(2), "Carrier Dropped, returning to BBS.");
}

TEST_F(KeyInputTest, LocalModeNeverAsksTheLine) {
    door.localMode = true;
    // With the carrier gone from the start and an r waiting, a single question to the line would
    // change the result.
    Fossil().carrierLostAtMs = 0;
    Fossil().Receive("r");
    KeyboardPushAt(10, 'k');
    EXPECT_EQ(GetKey(), 'k');
    EXPECT_TRUE(Fossil().calls.empty());
}

// Each update hides the cursor once. A key at n ms comes at poll n + 1 (idle polls of a
// millisecond); the updates fall on polls 1, 1001, 2001, ...
TEST_F(KeyInputTest, TheStatusLineIsUpdatedOnTheFirstPollAndEveryThousandth) {
    const struct {
        std::uint64_t keyAtMs;
        int updates;
    } cases[] = {{0, 1}, {999, 1}, {1000, 2}, {2500, 3}};
    for (const auto& c : cases) {
        ResetEverything();
        InstallScriptedFossil();
        door.statusLineEnabled = true;
        door.minutesAllowed = 10;
        door.doorName = "Tolvane";
        door.nodeNumber = 1;
        std::uint16_t hundredths;
        GetClockTime(door.startHour, door.startMinute, door.startSecond, hundredths);
        // Static, because the handler below captures nothing and still has to reach both.
        static SoftwareInterruptHandler video;
        static int cursorHides;
        // Fetched after the reset: if the previous case's handler were still installed, video
        // would be that handler and call itself without end.
        video = GetSoftwareInterrupt(0x10);
        cursorHides = 0;
        SetSoftwareInterrupt(0x10, [](RegisterRecord& r) {
            // Function 1 of the video interrupt sets the cursor's shape, and 2000h hides it; each
            // call is passed on afterwards.
            if (r.ah() == 0x01 && r.cx == 0x2000) ++cursorHides;
            video(r);
        });
        KeyboardPushAt(c.keyAtMs, 'k');
        SetWindow(1, 1, 80, 24);
        EXPECT_EQ(GetKey(), 'k');
        EXPECT_EQ(cursorHides, c.updates) << "key at " << c.keyAtMs << " ms";
    }
    // In the last case the final update falls on poll 2001, two seconds in: 10:00 less 0:02.
    EXPECT_EQ(ScreenRowText(25).substr(69), "9:58");
}
}  // namespace
