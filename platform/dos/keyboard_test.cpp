/*
 * Exercises the key queue from the program's side: keys are pushed, some with a future time, and
 * then read back one byte at a time. The tests cover the two-byte form of extended keys, time
 * order, line input with its echo on the screen, the extended key filter and the origin each key
 * carries. Reading a key that is not yet due makes the program clock move on, so the tests compare
 * times with a starting value taken beforehand.
 */
#include "platform/dos/keyboard.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/text_screen.h"
#include "support/door_test.h"

namespace {
using Keyboard = DoorTest;

TEST_F(Keyboard, AnExtendedKeyIsNulThenItsScanCode) {
    KeyboardPushExtended(scan::f1);
    KeyboardPush('a');
    EXPECT_EQ(KeyboardQueued(), 2u);
    ASSERT_TRUE(KeyAvailable());
    EXPECT_EQ(ReadKeyboard(), 0);
    EXPECT_TRUE(KeyAvailable()) << "the scan code waits";
    // Still two: the extended key has left the queue, but its pending scan code counts as one,
    // next to the 'a'.
    EXPECT_EQ(KeyboardQueued(), 2u);
    EXPECT_EQ(ReadKeyboard(), scan::f1);
    EXPECT_EQ(ReadKeyboard(), 'a');
    EXPECT_FALSE(KeyAvailable());
}

TEST_F(Keyboard, ATypedNulArrivesAsCtrlAtAndLosesNoFollowingKey) {
    // Queued as an extended key with scan code 3. As a plain NUL it would make the reader take the
    // 'z' for its scan code.
    KeyboardPush(0);
    KeyboardPush('z');
    EXPECT_EQ(ReadKeyboard(), 0);
    EXPECT_EQ(ReadKeyboard(), 3);
    EXPECT_EQ(ReadKeyboard(), 'z');
}

TEST_F(Keyboard, ScriptedKeysArriveAtTheirTimeInOrder) {
    const std::uint64_t now = MonotonicMs();
    KeyboardPushAt(now + 50, 'b');
    // Pushed second but due first: the queue is kept in time order, so this key goes in ahead of
    // the 'b' due at 50 ms.
    KeyboardPushExtendedAt(now + 20, scan::up);
    EXPECT_FALSE(KeyAvailable());
    EXPECT_EQ(ReadKeyboard(), 0);  // waits on the virtual clock
    EXPECT_GE(MonotonicMs(), now + 20);
    EXPECT_EQ(ReadKeyboard(), scan::up);
    EXPECT_EQ(ReadKeyboard(), 'b');
    EXPECT_GE(MonotonicMs(), now + 50);
}

TEST_F(Keyboard, StandardInputLines) {
    struct Case {
        const char* name;
        std::string typed;
        std::string line;
        std::string echoed;
    };
    const std::string long130(130, 'x');
    // The echo column is what row 1 shows, so a long line appears there as its first 80 characters
    // only. In the last case 126 of the 130 x's are kept, the backspace leaves 125, and the y
    // makes it 126 again.
    const Case cases[] = {
        {"plain", "Sysop\r", "Sysop", "Sysop"},
        {"backspace edits", "abc\b\bd\r", "ad", "ad"},
        {"backspace on an empty line does nothing", "\b\bok\r", "ok", "ok"},
        {"control codes are not typed", std::string("a\x01\x1b" "b\r"), "ab", "ab"},
        {"at most 126 characters", long130 + "\r", std::string(126, 'x'), std::string(80, 'x')},
        {"the limit still lets backspace work", long130 + "\by\r", std::string(125, 'x') + "y", std::string(80, 'x')},
    };
    for (const Case& c : cases) {
        // Each case needs an empty queue and a fresh screen, because the echo is looked for in row
        // 1.
        ResetEverything();
        KeyboardPushText(c.typed);
        EXPECT_EQ(StandardReadLine(), c.line) << c.name;
        EXPECT_EQ(ScreenRowText(1), c.echoed) << c.name;
        EXPECT_EQ(CursorX(), 1) << c.name << ": Enter ends the line";
    }
}

TEST_F(Keyboard, AnExtendedKeyHasNoPlaceInATypedLine) {
    KeyboardPush('a');
    KeyboardPushExtended(scan::left);
    KeyboardPushExtended(59);  // F1: its scan code is ";" and must not be typed
    KeyboardPushText("b\r");
    EXPECT_EQ(StandardReadLine(), "ab");
}
// The filter sees each extended key once it is due (not before), takes only what it wants, and a
// taken key leaves no trace: no NUL, no scan code, no place in the queue.
std::vector<std::uint8_t> filtered;
// Records every scan code it is asked about. A key it leaves stays at the front and is shown again
// at each poll, while a taken key is removed at once, so only F2 can be counted exactly.
bool TakeF2(std::uint8_t scanCode) {
    filtered.push_back(scanCode);
    return scanCode == scan::f2;
}

TEST_F(Keyboard, TheFilterTakesTheExtendedKeysItWantsWhenTheyAreDue) {
    filtered.clear();
    SetExtendedKeyFilter(&TakeF2);
    const std::uint64_t now = MonotonicMs();
    KeyboardPushExtended(scan::f2);
    KeyboardPush('a');
    KeyboardPushExtended(scan::f3);
    KeyboardPushExtendedAt(now + 100, scan::f2);
    KeyboardPushAt(now + 100, 'b');
    EXPECT_EQ(ReadKeyboard(), 'a');
    EXPECT_EQ(ReadKeyboard(), 0);
    EXPECT_EQ(ReadKeyboard(), scan::f3) << "a key the filter leaves reaches the program";
    EXPECT_EQ(std::count(filtered.begin(), filtered.end(), scan::f2), 1) << "the later F2 is not due yet";
    EXPECT_FALSE(KeyAvailable()) << "a taken key at the front is no key";
    // The wait lasts until both later keys are due; the filter then takes the F2 in front, and the
    // 'b' behind it is returned.
    EXPECT_EQ(ReadKeyboard(), 'b');
    EXPECT_GE(MonotonicMs(), now + 100);
    EXPECT_EQ(std::count(filtered.begin(), filtered.end(), scan::f2), 2);
    EXPECT_EQ(KeyboardQueued(), 0u);

    SetExtendedKeyFilter(nullptr);
    KeyboardPushExtended(scan::f2);
    EXPECT_EQ(ReadKeyboard(), 0);
    EXPECT_EQ(ReadKeyboard(), scan::f2) << "without a filter every key is the program's";
}

// Each key keeps the origin in force when it was pushed; the origin asked is the next key's.
TEST_F(Keyboard, EachKeyKeepsWhereItCameFrom) {
    EXPECT_EQ(NextKeyOrigin(), KeyOrigin::console) << "no key: the console";
    SetKeyOrigin(KeyOrigin::attached);
    KeyboardPush('a');
    KeyboardPushExtended(scan::up);
    SetKeyOrigin(KeyOrigin::console);
    KeyboardPush('b');
    // Takes the console origin now, at the push, although it is read only after the origin has
    // been switched to attached.
    KeyboardPushAt(MonotonicMs() + 50, 'c');
    SetKeyOrigin(KeyOrigin::attached);

    EXPECT_EQ(NextKeyOrigin(), KeyOrigin::attached);
    EXPECT_EQ(ReadKeyboard(), 'a');
    EXPECT_EQ(NextKeyOrigin(), KeyOrigin::attached);
    EXPECT_EQ(ReadKeyboard(), 0);
    // Reading the NUL already took the whole extended key off the queue, so the origin is that of
    // 'b' even while the scan code is still to be read.
    EXPECT_EQ(NextKeyOrigin(), KeyOrigin::console) << "the scan code is read; b is next";
    EXPECT_EQ(ReadKeyboard(), scan::up);
    EXPECT_EQ(ReadKeyboard(), 'b');
    EXPECT_EQ(NextKeyOrigin(), KeyOrigin::console) << "c is not due: no key yet";
    EXPECT_EQ(ReadKeyboard(), 'c');
    // The first key pushed since the origin went back to attached, so it is the first to show that
    // setting.
    KeyboardPush('d');
    EXPECT_EQ(NextKeyOrigin(), KeyOrigin::attached);

    ResetEverything();
    KeyboardPush('e');
    EXPECT_EQ(NextKeyOrigin(), KeyOrigin::console) << "a fresh machine types at its own keyboard";
}
}  // namespace
