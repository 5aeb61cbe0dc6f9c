/*
 * Drives the text screen through its public functions: a test sets a window and colours, writes,
 * then reads cells, cursor and attribute back. CursorX, CursorY and MoveCursor count from the
 * window's corner, while ScreenCellAt and ScreenRowText count from the screen's, so many expected
 * values are a window position plus an offset. ScreenRowText drops trailing blanks, which is why
 * expected rows often end early. Several tests write without setting a window or colours first, so
 * they need a fresh screen and an empty speaker record at their start.
 */
#include "platform/dos/text_screen.h"

#include <string>
#include <tuple>

#include "platform/dos/speaker.h"
#include "support/door_test.h"

namespace {
using TextScreen = DoorTest;

// Fills the whole screen with one character so that what a window operation leaves alone shows.
void FillScreen(char c) {
    SetWindow(1, 1, screenColumns, screenLines);
    SetTextColor(7);
    SetTextBackground(0);
    for (int row = 1; row <= screenLines; ++row) {
        MoveCursor(1, row);
        // The last row stops at column 79: a character in column 80 of row 25 would wrap and
        // scroll the filled screen up by one. That one cell is therefore not filled.
        for (int column = 1; column <= screenColumns - (row == screenLines ? 1 : 0); ++column)
            StandardWriteChar(static_cast<std::uint8_t>(c));
    }
}

TEST_F(TextScreen, CursorIsWindowRelativeAndAMoveOutsideTheWindowIsIgnored) {
    // Eleven columns by four rows: positions 1..11 and 1..4 are inside.
    SetWindow(10, 5, 20, 8);
    EXPECT_EQ(CursorX(), 1);
    EXPECT_EQ(CursorY(), 1);
    EXPECT_EQ(CursorScreenColumn(), 10);
    EXPECT_EQ(CursorScreenRow(), 5);

    MoveCursor(11, 4);  // the window's bottom right
    EXPECT_EQ(CursorScreenColumn(), 20);
    EXPECT_EQ(CursorScreenRow(), 8);
    EXPECT_EQ(CursorX(), 11);
    EXPECT_EQ(CursorY(), 4);

    // Each pair breaks one bound: column 12 of 11, row 5 of 4, then a column or row below 1. The
    // cursor must stay where it was, not stop at the nearest edge.
    for (auto [column, row] : {std::pair{12, 1}, {1, 5}, {0, 1}, {1, 0}, {-3, 2}}) {
        MoveCursor(column, row);
        EXPECT_EQ(CursorX(), 11) << column << "," << row;
        EXPECT_EQ(CursorY(), 4) << column << "," << row;
    }
    // Column 10 + 2 - 1 = 11 and row 5 + 3 - 1 = 7 on the screen.
    MoveCursor(2, 3);
    StandardWrite("z");
    EXPECT_EQ(ScreenCellAt(11, 7).character, 'z');
}

TEST_F(TextScreen, AWindowThatDoesNotFitTheScreenIsIgnored) {
    SetWindow(10, 5, 20, 8);
    // One fault each: left 0, right 81, bottom 26, and a left edge beyond the right one. The
    // window set before must survive whole, with no clipping to the screen.
    for (auto [left, top, right, bottom] : {std::tuple{0, 1, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26}, {20, 5, 10, 8}}) {
        SetWindow(left, top, right, bottom);
        EXPECT_EQ(CurrentWindow().left, 10);
        EXPECT_EQ(CurrentWindow().bottom, 8);
    }
}

TEST_F(TextScreen, ColoursAndBlink) {
    struct Case {
        int foreground;
        int background;
        std::uint8_t attribute;
    };
    // The attribute is the colour's low four bits, 0x80 if the colour has bit 0x10, and the
    // background's low three bits shifted by four. For 28 on 4: 0x0C + 0x80 + 0x40 = 0xCC.
    const Case cases[] = {
        {0, 0, 0x00},  {7, 0, 0x07},  {15, 0, 0x0F},  {14, 1, 0x1E},  {16, 0, 0x80},
        {28, 4, 0xCC}, {31, 7, 0xFF}, {12, 9, 0x1C},  // background 9: higher bits ignored, gives 1
        {3, 15, 0x73},
    };
    for (const Case& c : cases) {
        SetTextColor(c.foreground);
        SetTextBackground(c.background);
        EXPECT_EQ(TextAttribute(), c.attribute) << c.foreground << " on " << c.background;
        // Back to the same cell, so each case checks that a written cell takes the new colours.
        MoveCursor(1, 1);
        StandardWrite("A");
        EXPECT_EQ(ScreenCellAt(1, 1).attribute, c.attribute) << c.foreground << " on " << c.background;
    }
    // Each setting keeps what the other one set.
    SetTextColor(20);
    // Now 0xA4: foreground 4, blinking, on 2. Colour 5 has no blink bit, so setting it clears
    // blink but keeps the background, giving 0x25.
    SetTextBackground(2);
    SetTextColor(5);
    EXPECT_EQ(TextAttribute(), 0x25);
    SetTextColor(21);
    // From 0xA5 only the background bits go; blink belongs to the foreground setting and stays,
    // giving 0x85.
    SetTextBackground(0);
    EXPECT_EQ(TextAttribute(), 0x85);
}

TEST_F(TextScreen, ClearWindowBlanksOnlyTheWindowInTheCurrentColours) {
    FillScreen('#');
    SetWindow(5, 3, 10, 6);
    // Away from the window's corner, so that the clear's return to 1,1 can be seen.
    MoveCursor(4, 2);
    SetTextColor(14);
    SetTextBackground(1);
    ClearWindow();
    EXPECT_EQ(CursorX(), 1);
    EXPECT_EQ(CursorY(), 1);
    for (int row = 1; row <= screenLines; ++row)
        for (int column = 1; column <= screenColumns - 1; ++column) {
            const bool inside = column >= 5 && column <= 10 && row >= 3 && row <= 6;
            const ScreenCell cell = ScreenCellAt(column, row);
            EXPECT_EQ(cell.character, inside ? ' ' : '#') << column << "," << row;
            EXPECT_EQ(cell.attribute, inside ? 0x1E : 0x07) << column << "," << row;
        }
}

TEST_F(TextScreen, ClearToLineEndStopsAtTheWindowsRightEdgeAndLeavesTheCursor) {
    FillScreen('#');
    SetWindow(5, 3, 10, 6);
    // Screen column 7 of row 4. Columns 7 to 10 are cleared: 6 kept, 4 blank and 70 kept make the
    // 80 expected below.
    MoveCursor(3, 2);
    SetTextBackground(4);
    ClearToLineEnd();
    EXPECT_EQ(ScreenRowText(4), std::string(6, '#') + "    " + std::string(70, '#'));
    // Background 4 with the foreground 7 that FillScreen set; the blanks take the current colours.
    EXPECT_EQ(ScreenCellAt(7, 4).attribute, 0x47);
    EXPECT_EQ(ScreenCellAt(6, 4).attribute, 0x07);
    EXPECT_EQ(CursorX(), 3);
    EXPECT_EQ(CursorY(), 2);
}

TEST_F(TextScreen, ControlCharacters) {
    SetWindow(5, 3, 30, 10);
    // Six characters from screen column 5 leave the cursor at 7 in the window. The four blanks in
    // the expected row are the cells left of the window.
    StandardWrite("abcdef");
    const std::size_t eventsBefore = SpeakerEvents().size();
    StandardWrite("\a");
    ASSERT_EQ(SpeakerEvents().size(), eventsBefore + 1);
    EXPECT_EQ(SpeakerEvents().back().frequencyHz, bellEvent);
    EXPECT_EQ(CursorX(), 7) << "BEL moves nothing";
    EXPECT_EQ(ScreenRowText(3), "    abcdef") << "BEL writes nothing";

    StandardWrite("\b\b");
    EXPECT_EQ(CursorX(), 5);
    EXPECT_EQ(ScreenRowText(3), "    abcdef") << "BS erases nothing";
    // Eight steps back from column 5 are more than the four there are; the cursor must neither
    // pass the edge nor climb to the row above.
    StandardWrite("\b\b\b\b\b\b\b\b");
    EXPECT_EQ(CursorX(), 1) << "BS stops at the window's left edge";
    EXPECT_EQ(CursorY(), 1);

    MoveCursor(4, 1);
    StandardWrite("\n");
    EXPECT_EQ(CursorX(), 4) << "LF only goes down";
    EXPECT_EQ(CursorY(), 2);
    StandardWrite("\r");
    EXPECT_EQ(CursorX(), 1) << "CR goes to the window's left edge";
    EXPECT_EQ(CursorScreenColumn(), 5);
    EXPECT_EQ(CursorY(), 2);

    StandardWrite("\t\x01\x1b");  // every other byte is a glyph
    EXPECT_EQ(ScreenCellAt(5, 4).character, 0x09);
    EXPECT_EQ(ScreenCellAt(6, 4).character, 0x01);
    EXPECT_EQ(ScreenCellAt(7, 4).character, 0x1B);
}

TEST_F(TextScreen, WritingWrapsAtTheWindowsRightEdge) {
    SetWindow(5, 2, 14, 4);  // ten columns
    // Ten characters fill screen columns 5 to 14; the other three start the window's second row.
    StandardWrite("0123456789ABC");
    EXPECT_EQ(ScreenRowText(2), "    0123456789");
    EXPECT_EQ(ScreenRowText(3), "    ABC");
    EXPECT_EQ(CursorX(), 4);
    EXPECT_EQ(CursorY(), 2);

    MoveCursor(10, 2);
    StandardWrite("Z");
    EXPECT_EQ(CursorX(), 1) << "the last column wraps at once";
    EXPECT_EQ(CursorY(), 3);
}

TEST_F(TextScreen, ScrollingStaysInsideTheWindow) {
    FillScreen('#');
    SetWindow(3, 2, 8, 4);
    ClearWindow();
    SetTextBackground(2);
    // Four lines in three rows: the line feed after "three" scrolls, and "one" is lost. This
    // window is narrower than the screen, so its cells are copied and the '#' on both sides must
    // stay.
    StandardWriteLine("one");
    StandardWriteLine("two");
    StandardWriteLine("three");
    StandardWrite("four");
    EXPECT_EQ(ScreenRowText(1), std::string(80, '#'));
    EXPECT_EQ(ScreenRowText(2), "##two   " + std::string(72, '#'));
    EXPECT_EQ(ScreenRowText(3), "##three " + std::string(72, '#'));
    EXPECT_EQ(ScreenRowText(4), "##four  " + std::string(72, '#'));
    EXPECT_EQ(ScreenRowText(5), std::string(80, '#'));
    // Column 8 lies past "four" in columns 3 to 6, so its colour comes from the scroll's fill and
    // not from a written character.
    EXPECT_EQ(ScreenCellAt(8, 4).attribute, 0x27) << "the new bottom row is blank in the current colours";
    EXPECT_EQ(ScreenCellAt(9, 4).attribute, 0x07);

    // Wrapping at the bottom right scrolls too.
    MoveCursor(6, 3);
    StandardWrite("!");
    EXPECT_EQ(ScreenRowText(2), "##three " + std::string(72, '#'));
    EXPECT_EQ(ScreenRowText(3), "##four !" + std::string(72, '#'));
    EXPECT_EQ(ScreenRowText(4), "##      " + std::string(72, '#'));
    EXPECT_EQ(CursorY(), 3);
    EXPECT_EQ(CursorX(), 1);

    // A window of the full width (its rows change places) leaves the rows above and below alone.
    FillScreen('#');
    for (const int row : {1, 5, 6, 25}) {
        MoveCursor(1, row);
        StandardWrite("row " + std::to_string(row));
    }
    // Rows 2 to 4 at full width, so the scroll turns the order of these rows instead of copying
    // cells. Rows 1 and 5 lie right beside them and would show a turn that took in one row too
    // many.
    SetWindow(1, 2, screenColumns, 4);
    ClearWindow();
    for (const char* line : {"one\r\n", "two\r\n", "three\r\n", "four"}) StandardWrite(line);
    const std::string rest(75, '#');
    EXPECT_EQ(ScreenRowText(1), "row 1" + rest);
    EXPECT_EQ(ScreenRowText(2), "two");
    EXPECT_EQ(ScreenRowText(3), "three");
    EXPECT_EQ(ScreenRowText(4), "four");
    EXPECT_EQ(ScreenRowText(5), "row 5" + rest);
    EXPECT_EQ(ScreenRowText(6), "row 6" + rest);
    EXPECT_EQ(ScreenRowText(25).substr(0, 6), "row 25");
    SetWindow(1, 1, screenColumns, screenLines);
    // After the turn, row 4 uses the cells that row 2 had before. Writing there shows that the
    // cursor finds its row through the new order, and row 3 shows that no other row was hit.
    MoveCursor(1, 4);
    StandardWrite("FOUR");
    EXPECT_EQ(ScreenRowText(4), "FOUR") << "each row is still where it shows";
    EXPECT_EQ(ScreenRowText(3), "three");
}

TEST_F(TextScreen, TheFullScreenScrollsEveryRowUpAndTextRunsStopAtControlCharacters) {
    // The 25th line feed comes on the bottom row and scrolls once, leaving the cursor at the start
    // of an empty row 25.
    for (int line = 1; line <= screenLines; ++line) StandardWrite("row " + std::to_string(line) + "\r\n");
    EXPECT_EQ(ScreenRowText(1), "row 2") << "the first row has left the screen";
    EXPECT_EQ(ScreenRowText(24), "row 25");
    EXPECT_EQ(ScreenRowText(25), "");
    // One write that wraps past the last column, backs up, returns and feeds lines.
    StandardWrite(std::string(78, '-') + "abc\bX\rY\n" + "z\x07");
    // Two scrolls since then, one for the wrap after "ab" and one for the line feed, took "row 25"
    // from row 24 to row 22.
    EXPECT_EQ(ScreenRowText(22), "row 25");
    EXPECT_EQ(ScreenRowText(23), std::string(78, '-') + "ab");
    EXPECT_EQ(ScreenRowText(24), "Y") << "X and c were written over at the start of the row";
    EXPECT_EQ(ScreenRowText(25), " z") << "a line feed keeps the column";
    EXPECT_EQ(CursorX(), 3);
    ASSERT_EQ(SpeakerEvents().size(), 1u);
    EXPECT_EQ(SpeakerEvents()[0].frequencyHz, bellEvent);

    // A character at a time (a screen file's way), across the scroll of a line feed and of a wrap.
    for (const char c : "\r\nq" + std::string(80, '=') + "w") StandardWriteChar(static_cast<std::uint8_t>(c));
    EXPECT_EQ(ScreenRowText(22), "Y");
    EXPECT_EQ(ScreenRowText(23), " z");
    // The q and 79 of the 80 '=' fill the row; the last '=' wraps, scrolls and starts row 25.
    EXPECT_EQ(ScreenRowText(24), "q" + std::string(79, '='));
    EXPECT_EQ(ScreenRowText(25), "=w");
}

TEST_F(TextScreen, NumbersAndLines) {
    StandardWriteInt(-32768);
    StandardWriteChar(' ');
    StandardWriteInt(0);
    StandardWriteLine(" end");
    // No text still gives CR and LF, hence the empty second row.
    StandardWriteLine();
    StandardWrite("x");
    EXPECT_EQ(ScreenRowText(1), "-32768 0 end");
    EXPECT_EQ(ScreenRowText(2), "");
    EXPECT_EQ(ScreenRowText(3), "x");
}

TEST_F(TextScreen, EveryVisibleChangeIsCounted) {
    const std::uint64_t start = ScreenChangeCount();
    StandardWrite("a");
    const std::uint64_t afterWrite = ScreenChangeCount();
    EXPECT_GT(afterWrite, start);
    MoveCursor(5, 5);
    EXPECT_GT(ScreenChangeCount(), afterWrite);
    const std::uint64_t afterMove = ScreenChangeCount();
    // Bit 5 of the start line hides the cursor. No cell changes, yet the count must grow, or a
    // reader of the count would miss the new shape.
    SetCursorShape(0x20, 0);
    EXPECT_TRUE(CursorHidden());
    EXPECT_GT(ScreenChangeCount(), afterMove);

    // A character at a time, a screen file's way: inside the row, at its last column (the wrap),
    // a glyph below CR, a control.
    for (const auto& [column, c] : {std::tuple{1, 'a'}, {79, 'b'}, {80, 'c'}, {10, '\x01'}, {10, '\r'}}) {
        MoveCursor(column, 6);
        // Read after MoveCursor, which counts as a change itself and would hide a write that did
        // not.
        const std::uint64_t before = ScreenChangeCount();
        StandardWriteChar(static_cast<std::uint8_t>(c));
        EXPECT_GT(ScreenChangeCount(), before) << "column " << column;
    }
}
}  // namespace
