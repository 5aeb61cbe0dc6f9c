#include "ansi/local_ansi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/power_on.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"
#include "support/door_test.h"

namespace {
// The attributes as a map of letters, one per cell, laid over the rows of text as a terminal
// library's transcript tests lay theirs: a hex digit (0-9, A-F) is that foreground on black, not
// blinking; the lower-case letters below stand for the others; '.' is a cell the case does not
// look at.
constexpr std::pair<char, std::uint8_t> attributeLetters[] = {
    {'b', 0x17},  // light grey on blue
    {'l', 0x1A},  // light green on blue
    {'r', 0x84},  // red, blinking
    {'g', 0x82},  // green, blinking
    {'w', 0x87},  // light grey, blinking
};

std::uint8_t AttributeOf(char letter) {
    if (letter >= '0' && letter <= '9') return static_cast<std::uint8_t>(letter - '0');
    if (letter >= 'A' && letter <= 'F') return static_cast<std::uint8_t>(letter - 'A' + 10);
    for (const auto& [l, attribute] : attributeLetters)
        if (l == letter) return attribute;
    ADD_FAILURE() << "no attribute letter " << letter;
    return 0;
}

struct AnsiCase {
    std::string name;
    std::string input;
    std::string rows;        // screen rows from the top, '\n' between them, trailing empty rows left out
    std::string attributes;  // the attribute map over those rows, '\n' between its rows
    int cursorColumn, cursorRow;
    std::uint8_t attribute;  // the colour the next character would get
};

// Octal escapes, so that a following letter or digit is never read as part of the escape.
const std::vector<AnsiCase>& Cases() {
    static const std::vector<AnsiCase> cases = {
        {"bold persists until a reset", "\033[1;34mA\033[31mB\033[0mC", "ABC",
         "9C7", 4, 1, 0x07},
        {"bold alone brightens the last foreground", "\033[32mA\033[1mB", "AB", "2A", 3, 1, 0x0A},
        {"empty SGR brightens without setting bold", "\033[32m\033[mB\033[31mC", "BC",
         "A4", 3, 1, 0x04},
        {"unsupported SGR parameters brighten", "\033[32m\033[4mB\033[33m\033[7mC", "BC",
         "AE", 3, 1, 0x0E},
        {"empty SGR at power-on gives dark grey", "\033[mX", "X", "8", 2, 1, 0x08},
        {"ESC [ 2 J clears the window", "abc\033[2JX", "X", "7", 2, 1, 0x07},
        {"ESC [ 2 m clears the window", "abc\033[2mX", "X", "", 2, 1, 0x07},
        {"ESC [ J brightens instead of clearing", "\033[37mabc\033[JX", "abcX", "..7F", 5, 1, 0x0F},
        {"ESC [ 0 J resets instead of clearing", "\033[31mabc\033[0JX", "abcX", "..47", 5, 1, 0x07},
        {"blink with a colour", "\033[5;31mX\033[32mY", "XY", "rg", 3, 1, 0x82},
        {"reset, bold and blink end bright white, not blinking", "\033[0;1;5mX", "X", "F", 2, 1, 0x0F},
        {"reset and blink give light grey blinking", "\033[33m\033[0;5mX", "X", "w", 2, 1, 0x87},
        {"blink from an empty parameter list waits for a colour", "\033[5;;7mX\033[31mY", "XY",
         "7r", 3, 1, 0x84},
        {"background alone", "\033[44mX", "X", "b", 2, 1, 0x17},
        {"background with bold on brightens the foreground", "\033[32m\033[1m\033[44mX", "X", "l", 2, 1, 0x1A},
        {"reset after a background keeps the background", "\033[44;0mX", "X", "b", 2, 1, 0x17},
        {"reset with a foreground clears the background", "\033[44m\033[0;31mX", "X", "4", 2, 1, 0x04},
        {"numbers have at most two digits", "\033[44m\033[100mX\033[123CY", "X" + std::string(12, ' ') + "Y",
         "7", 15, 1, 0x07},
        {"ESC restarts a sequence", "\033\033[31mA\033[31\033[32mB", "AB", "42", 3, 1, 0x02},
        {"row and column", "\033[10;5HX", "\n\n\n\n\n\n\n\n\n    X", "", 6, 10, 0x07},
        {"column and row swapped", "\033[5;10HX", "\n\n\n\n         X", "", 11, 5, 0x07},
        {"home without numbers", "abc\033[HX", "Xbc", "", 2, 1, 0x07},
        {"home with a bare separator", "abc\033[;HX", "Xbc", "", 2, 1, 0x07},
        {"row only", "\033[5HX", "\n\n\n\nX", "", 2, 5, 0x07},
        {"column only", "\033[;5HX", "    X", "", 6, 1, 0x07},
        {"f moves as H does", "\033[3;4fX", "\n\n   X", "", 5, 3, 0x07},
        {"a row outside the window is ignored", "ab\033[25;1HX", "abX", "", 4, 1, 0x07},
        {"right past column 80 moves nothing", "\033[99CX", "X", "", 2, 1, 0x07},
        {"right to column 80", "\033[79CX", std::string(79, ' ') + "X", "", 1, 2, 0x07},
        {"right by one", "\033[CX", " X", "", 3, 1, 0x07},
        {"left to column 0 moves nothing", "ab\033[3DX", "abX", "", 4, 1, 0x07},
        {"left by two", "abc\033[2DX", "aXc", "", 3, 1, 0x07},
        {"up within the window", "\033[3;1H\033[2AX", "X", "", 2, 1, 0x07},
        {"up past row 1 moves nothing", "\033[3;1H\033[3AX", "\n\nX", "", 2, 3, 0x07},
        {"down to row 25 is outside the 24-row window", "\033[24;1H\033[BX", std::string(23, '\n') + "X", "", 2, 24, 0x07},
        {"down within the window", "\033[20;1H\033[4BX", std::string(23, '\n') + "X", "", 2, 24, 0x07},
        {"save and restore", "ab\033[sXYZ\033[uQ", "abQYZ", "", 4, 1, 0x07},
        {"restore before any save stays put", "ab\033[uQ", "abQ", "", 4, 1, 0x07},
        {"clear to line end", "abcdef\033[1;3H\033[KX", "abX", "", 4, 1, 0x07},
        {"clear to line end, lower case", "abcdef\033[1;3H\033[2kX", "abX", "", 4, 1, 0x07},
        {"ESC without [ shows ESC, drops the letter, ends bold", "\033[37m\033[1ma\033Xb\033[31mc", "a\033bc",
         "FFF4", 5, 1, 0x04},
        {"carriage return abandons a sequence unshown", "ab\033[31\rHi", "abHi", "..7", 5, 1, 0x07},
        {"form feed inside a sequence clears and the sequence completes", "abc\033[3\f1mX", "X", "4", 2, 1, 0x04},
        {"tab inside a sequence writes spaces and the sequence completes", "\033[3\t1mX", "       X",
         "......74", 9, 1, 0x04},
        {"tab stops", "\tA\n\r1234567\tB\n\r123456\tC", "       A\n1234567" + std::string(8, ' ') + "B\n123456 C", "", 9, 3, 0x07},
        {"tab at column 80 goes on to column 8 of the next line", "\033[1;80H\tX", "\n       X", "", 9, 2, 0x07},
        {"h is no terminator", "\033[?7hHello", "      ello", "", 11, 1, 0x07},
        {"character 14 ends a sequence shown as text", "\033[3\016Z", "[3\016\nZ", "", 2, 2, 0x07},
        {"plain control characters act as the console's", "ab\bX\r\nY", "aX\nY", "", 2, 2, 0x07},
    };
    return cases;
}

struct LocalAnsiTest : DoorTest {
    void SetUp() override {
        DoorTest::SetUp();
        PowerOn();
    }
    // The screen as start-up leaves it: rows 1-24, row 25 kept for the status line.
    static void PowerOn() {
        ResetTextScreen();
        SetWindow(1, 1, screenColumns, screenLines - 1);
        ResetLocalAnsiModule();
    }
    static void Expect(const AnsiCase& c) {
        EXPECT_EQ(ScreenText(), c.rows);
        int column = 1, row = 1;
        for (char letter : c.attributes) {
            if (letter == '\n') {
                column = 1;
                ++row;
                continue;
            }
            if (letter != '.') {
                EXPECT_EQ(ScreenCellAt(column, row).attribute, AttributeOf(letter)) << "cell " << column << "," << row;
            }
            ++column;
        }
        EXPECT_EQ(CursorX(), c.cursorColumn);
        EXPECT_EQ(CursorY(), c.cursorRow);
        EXPECT_EQ(TextAttribute(), c.attribute);
    }
};

// Every case is fed whole, one character per call, and split in two at every byte: the
// interpreter keeps its state between calls, so all of them must draw the same screen.
TEST_F(LocalAnsiTest, ByteStreamsDrawTheExpectedCells) {
    for (const AnsiCase& c : Cases()) {
        {
            SCOPED_TRACE(c.name + " (whole)");
            PowerOn();
            LocalAnsiWrite(c.input);
            Expect(c);
        }
        {
            SCOPED_TRACE(c.name + " (one character per call)");
            PowerOn();
            for (char ch : c.input) LocalAnsiWrite(std::string_view(&ch, 1));
            Expect(c);
        }
        for (std::size_t split = 1; split < c.input.size(); ++split) {
            SCOPED_TRACE(c.name + " (split at " + std::to_string(split) + ")");
            PowerOn();
            LocalAnsiWrite(std::string_view(c.input).substr(0, split));
            LocalAnsiWrite(std::string_view(c.input).substr(split));
            Expect(c);
            if (HasFailure()) break;  // one failing split tells enough
        }
    }
}

TEST_F(LocalAnsiTest, OverlongSequenceKeepsItsFirst255CharactersAndShowsThem) {
    const std::string body(300, 'x');
    for (const bool perCharacter : {false, true}) {
        SCOPED_TRACE(perCharacter ? "one character per call" : "two calls");
        PowerOn();
        const std::string input = "\033[" + body + "mZ";
        if (perCharacter) {
            for (char ch : input) LocalAnsiWrite(std::string_view(&ch, 1));
        } else {  // a call takes at most 255 characters
            LocalAnsiWrite(std::string_view(input).substr(0, 200));
            LocalAnsiWrite(std::string_view(input).substr(200));
        }
        const std::string shown = "[" + std::string(254, 'x');
        EXPECT_EQ(ScreenRowText(1), shown.substr(0, 80));
        EXPECT_EQ(ScreenRowText(2), shown.substr(80, 80));
        EXPECT_EQ(ScreenRowText(3), shown.substr(160, 80));
        EXPECT_EQ(ScreenRowText(4), shown.substr(240));
        EXPECT_EQ(ScreenRowText(5), "Z");  // the m was lost, the line end written
        EXPECT_EQ(TextAttribute(), 0x07);
    }
}

TEST_F(LocalAnsiTest, ResetDropsTheSequenceAndBoldButKeepsColourAndSavedCursor) {
    LocalAnsiWrite("ab\033[s\033[1;32m\033[3");
    LocalAnsiReset();
    LocalAnsiWrite("1m");  // no longer part of a sequence
    EXPECT_EQ(ScreenRowText(1), "ab1m");
    EXPECT_EQ(ScreenCellAt(3, 1).attribute, 0x0A);

    LocalAnsiWrite("\033[mX");  // the last foreground (green) outlived the reset
    EXPECT_EQ(ScreenCellAt(5, 1).attribute, 0x0A);
    LocalAnsiWrite("\033[33mY");  // bold did not
    EXPECT_EQ(ScreenCellAt(6, 1).attribute, 0x06);
    LocalAnsiWrite("\033[uQ");  // the saved cursor did
    EXPECT_EQ(ScreenRowText(1), "abQmXY");
}

TEST_F(LocalAnsiTest, ModuleResetReturnsToPowerOn) {
    LocalAnsiWrite("ab\033[s\033[1;5;32m\033[3");
    ResetLocalAnsiModule();
    PowerOn();
    LocalAnsiWrite("1m\033[u\033[mX");
    EXPECT_EQ(ScreenRowText(1), "1mX");  // no saved position, no half sequence
    EXPECT_EQ(ScreenCellAt(3, 1).attribute, 0x08);  // power-on foreground 0, brightened
}

TEST_F(LocalAnsiTest, ColoursGoToTheConsoleAndLeaveTheDoorsColourRecordAlone) {
    door.localColor = false;
    LocalAnsiWrite("\033[1;31;44mX");
    EXPECT_EQ(ScreenCellAt(1, 1).attribute, 0x1C);
    EXPECT_EQ(door.currentForeground, 7);
    EXPECT_EQ(door.currentBackground, 0);
    EXPECT_EQ(door.localForeground, 7);
    EXPECT_EQ(door.localBackground, 0);
}
}  // namespace
