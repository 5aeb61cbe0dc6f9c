/*
 * Drives ReadLine and ReadChatLine through a scripted FOSSIL: Receive queues the caller's bytes,
 * Read takes one finished line, and Fossil().sent gathers the echo. Command stacking is on unless
 * a test turns it off, and pieces left over from one Read stay in door.stackedCommands for the
 * next, so the order of the calls matters. The echo also gathers until a test clears it.
 */
#include "runtime/line_input.h"

#include <string>

#include "platform/dos/keyboard.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"
#include "support/door_test.h"
#include "support/scripted_fossil.h"

namespace {
struct LineInputTest : DoorTest {
    void SetUp() override {
        DoorTest::SetUp();
        InstallScriptedFossil();
        door.statusLineEnabled = false;
        door.commandStacking = true;
        SetWindow(1, 1, 80, 24);
    }
    std::string Read() {
        ShortText<255> line;
        ReadLine(line);
        return line.str();
    }
};

// The first Read types and echoes the whole text, stores it as stacked and pops "one", leaving
// "two;three". Later reads echo just their own piece, and the last, having no separator, empties
// the stack.
TEST_F(LineInputTest, StackedCommandsAreAnsweredOnePieceAtATime) {
    Fossil().Receive("one;two;three\r");
    EXPECT_EQ(Read(), "one");
    EXPECT_EQ(Fossil().sent, "one;two;three\r\n") << "the whole typed text is echoed";
    Fossil().sent.clear();
    EXPECT_EQ(Read(), "two");
    EXPECT_EQ(Fossil().sent, "two\r\n");
    EXPECT_EQ(Read(), "three");
    EXPECT_EQ(door.stackedCommands, "");
}

// With "a;;b" the second Read pops an empty piece, so it types "new" while "b" stays stacked for
// the third. With ";x" the empty piece is popped after typing, where ReadLine does not go back to
// the keyboard, so the empty line is returned.
TEST_F(LineInputTest, StackingEdgeCases) {
    struct Case {
        const char* name;
        const char* typed;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"an empty piece waits for the keyboard", "a;;b\rnew\r", {"a", "new", "b"}},
        {"a leading separator gives an empty line first", ";x\r", {"", "x"}},
        {"a trailing separator leaves nothing stacked", "x;\rnext\r", {"x", "next"}},
    };
    for (const Case& c : cases) {
        ResetEverything();
        InstallScriptedFossil().Receive(c.typed);
        door.statusLineEnabled = false;
        door.commandStacking = true;
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < c.lines.size(); ++i) lines.push_back(Read());
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST_F(LineInputTest, WithoutStackingTheSeparatorIsPartOfTheLine) {
    door.commandStacking = false;
    Fossil().Receive("a;b\r");
    EXPECT_EQ(Read(), "a;b");
}

TEST_F(LineInputTest, BackspaceEditsTheLineAndEchoesOnlyWhenItRemovesSomething) {
    // The literals are split because a hex escape takes in every hex digit after it: "\x08ab"
    // would be one escape.
    Fossil().Receive("\x08" "ab\x08" "c\r");
    EXPECT_EQ(Read(), "ac");
    EXPECT_EQ(Fossil().sent, "ab\b \bc\r\n");
    EXPECT_EQ(ScreenRowText(1), "ac");
}

TEST_F(LineInputTest, KeysBeyondTwoHundredFiftyFiveAreEchoedButNotStored) {
    // 255 stored and 2 dropped characters make 257 echoed ones; the backspace then shortens the
    // stored text to 254.
    const std::string typed = std::string(255, 'a') + "XY";
    Fossil().Receive(typed + "\x08\r");
    const std::string line = Read();
    EXPECT_EQ(line, std::string(254, 'a')) << "backspace removes the 255th stored character";
    EXPECT_EQ(Fossil().sent.substr(0, 257), typed);
}

TEST_F(LineInputTest, CursorKeysArriveAsDotsAndTabIsStored) {
    Fossil().Receive("\x1b[Ax\ty\r");
    EXPECT_EQ(Read(), ".x\ty");
}

// Keys as a terminal of today sends them on a raw line: DEL for Backspace, CR LF for Enter, a
// cursor key with a modifier.
TEST_F(LineInputTest, TodaysTerminalKeys) {
    // Read returns at the CR, so each LF is still waiting when the next Read begins. The cursor
    // key's sequence contains a ";" that must not reach the line, or stacking would split it.
    Fossil().Receive("ab\x7f" "c\r\ntwo\x1b[1;5Cx\r\n\x7f\r");
    EXPECT_EQ(Read(), "ac");
    EXPECT_EQ(Fossil().sent, "ab\b \bc\r\n") << "DEL erases as backspace does";
    EXPECT_EQ(Read(), "two.x") << "no \".\" for the line feed, no tail of the sequence";
    EXPECT_EQ(Read(), "") << "DEL on an empty line does nothing";
    EXPECT_EQ(Fossil().sent, "ab\b \bc\r\ntwo.x\r\n\r\n");
}

// The caller types "lo", then the local keyboard adds "c" and the Enter that ends the line.
TEST_F(LineInputTest, LocalAndRemoteKeysShareTheLine) {
    Fossil().ReceiveAt(100, "lo");
    KeyboardPushAt(300, 'c');
    KeyboardPushAt(400, 13);
    EXPECT_EQ(Read(), "loc");
}
}  // namespace

namespace {
// A chat line is what was typed: ";" splits nothing and stacks nothing, the PC's letters of the
// upper half stay letters; control codes, DEL's neighbour 255 and cursor keys are still dots.
TEST_F(LineInputTest, AChatLineKeepsItsSeparatorsAndThePcsLetters) {
    const struct {
        const char* name;
        std::string typed;
        std::string line;
    } cases[] = {
        {"a separator before x", "see you;x\r", "see you;x"},
        {"a separator first", ";x\r", ";x"},
        {"CP437 letters", "Gr\x81\xE1" "e caf\x82\r", "Gr\x81\xE1" "e caf\x82"},
        {"box drawing and the last letter", "\xC9\xCD\xBB\xFE\r", "\xC9\xCD\xBB\xFE"},
        {"control codes and 255", "a\x02\xFF\x1b[Ab\r", "a...b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fossil().sent.clear();
        Fossil().Receive(c.typed);
        ShortText<255> line;
        ReadChatLine(line);
        EXPECT_EQ(line.str(), c.line);
        EXPECT_EQ(Fossil().sent, c.line + "\r\n");
        // Stacking is on here, so an empty stack shows that the chat path leaves it alone even
        // when ";" is typed.
        EXPECT_EQ(door.stackedCommands, "");
    }
}
}  // namespace
