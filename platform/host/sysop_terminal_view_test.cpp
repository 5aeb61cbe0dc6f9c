/*
 * Composes frames from a synthetic screen whose cells encode their own position, so a copied cell
 * shows where it was taken from. Show fills the screen, moves the window to the cursor and only
 * then composes the frame. It takes the view by reference, so a test can read the moved window
 * afterwards and can keep one view through several calls to check how each move starts from the
 * last.
 */
#include "platform/host/sysop_terminal_view.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// A screen whose every cell says where it is: the character its row, the attribute its column.
// Row 25 is a status row as the door writes it: the name, the label from column 32, the time left
// from column 70.
ScreenCell screen[screenLines][screenColumns];

// Rows 1 to 24 get the letters B to Y, and columns 1 to 80 fit in the attribute byte, so no two
// cells of these rows are equal.
void FillScreen() {
    for (int row = 1; row < screenLines; ++row)
        for (int column = 1; column <= screenColumns; ++column)
            screen[row - 1][column - 1] = {static_cast<std::uint8_t>('A' + row), static_cast<std::uint8_t>(column)};
    // Each replacement is as long as the run it replaces, so the string keeps its 80 characters.
    // The offsets count from 0: 31 is column 32 and 69 is column 70.
    std::string status(screenColumns, ' ');
    status.replace(0, 9, "BOB SMITH");
    status.replace(31, 16, "Tolvane - Node 1");
    status.replace(69, 5, "59:00");
    for (int column = 1; column <= screenColumns; ++column)
        screen[screenLines - 1][column - 1] = {static_cast<std::uint8_t>(status[column - 1]), 0x17};
}

// Column comes first here, as ScreenReader has it, while the array is indexed by row first.
ScreenCell CellAt(int column, int row) { return screen[row - 1][column - 1]; }

struct Shown {
    TerminalFrame frame;
    std::string RowText(int row) const {
        std::string text;
        for (int column = 1; column <= frame.width; ++column)
            text.push_back(static_cast<char>(frame.cells[(row - 1) * frame.width + column - 1].character));
        return text;
    }
    // Neither this nor RowText checks its range, so a test asserts the frame's size before it
    // reads far cells. In a 60-column frame, At(60, 19) is cell 18 * 60 + 59 = 1139.
    ScreenCell At(int column, int row) const { return frame.cells[(row - 1) * frame.width + column - 1]; }
};

Shown Show(TerminalView& view, int cursorColumn, int cursorRow) {
    FillScreen();
    FollowCursor(view, cursorColumn, cursorRow);
    Shown shown;
    ComposeFrame(view, &CellAt, cursorColumn, cursorRow, shown.frame);
    return shown;
}

TEST(SysopTerminalView, ATerminalOfTheScreensSizeOrLargerShowsItAllAsItIs) {
    for (const auto& [height, width] : {std::pair{25, 80}, std::pair{50, 132}}) {
        // The old window must be ignored at full size: if it still counted, the first cell would
        // come from column 11, row 7.
        TerminalView view{height, width, 7, 11};  // a window left from a smaller size
        const Shown shown = Show(view, 33, 12);
        EXPECT_FALSE(Undersized(view));
        // The larger terminal gets a frame of 80x25 too, not one padded to 132x50. A wrong size
        // must stop the test here, as the loops below index by the screen's size.
        ASSERT_EQ(shown.frame.height, screenLines);
        ASSERT_EQ(shown.frame.width, screenColumns);
        for (int row = 1; row <= screenLines; ++row)
            for (int column = 1; column <= screenColumns; ++column) {
                const ScreenCell cell = shown.At(column, row);
                ASSERT_EQ(cell.character, CellAt(column, row).character) << column << "," << row;
                ASSERT_EQ(cell.attribute, CellAt(column, row).attribute) << column << "," << row;
            }
        EXPECT_EQ(shown.frame.cursorRow, 12);
        EXPECT_EQ(shown.frame.cursorColumn, 33);
    }
}

// 60x20: the notice on row 1, screen rows top..top+17 on rows 2..19, the status row on row 20.
// The window moves only as far as the cursor needs, down and back up.
TEST(SysopTerminalView, ASmallTerminalsWindowFollowsTheCursor) {
    struct Step {
        int cursorColumn, cursorRow;
        int top, left;
    };
    // The window is 18 rows by 60 columns, and each step starts from where the one before left it.
    // From top 1 it reaches row 18, so row 19 moves it to 2 and row 24 to 7. Row 10 lies inside
    // 7..24 and moves nothing; row 6 lies above and pulls the top to 6. Columns go the same way:
    // 61 gives left 2, and 80 gives 21.
    constexpr Step steps[] = {
        {1, 1, 1, 1},    {1, 18, 1, 1},  {1, 19, 2, 1},  {1, 24, 7, 1},   {1, 10, 7, 1},  {1, 6, 6, 1},
        {60, 6, 6, 1},   {61, 6, 6, 2},  {80, 6, 6, 21}, {21, 6, 6, 21},  {20, 6, 6, 20}, {1, 1, 1, 1},
        {40, 25, 1, 1},  // on the status row: the window stays
    };
    TerminalView view{20, 60};
    for (const Step& step : steps) {
        const Shown shown = Show(view, step.cursorColumn, step.cursorRow);
        const std::string where = std::to_string(step.cursorColumn) + "," + std::to_string(step.cursorRow);
        ASSERT_TRUE(Undersized(view));
        EXPECT_EQ(view.top, step.top) << where;
        EXPECT_EQ(view.left, step.left) << where;
        ASSERT_EQ(shown.frame.height, 20);
        ASSERT_EQ(shown.frame.width, 60);
        // Two opposite corners fix both the window's place and its size.
        EXPECT_EQ(shown.At(1, 2).character, CellAt(view.left, view.top).character) << where;
        EXPECT_EQ(shown.At(1, 2).attribute, CellAt(view.left, view.top).attribute) << where;
        EXPECT_EQ(shown.At(60, 19).character, CellAt(view.left + 59, view.top + 17).character) << where;
        EXPECT_EQ(shown.At(60, 19).attribute, CellAt(view.left + 59, view.top + 17).attribute) << where;
        // The cursor is shown, on its own cell.
        ASSERT_NE(shown.frame.cursorRow, 0) << where;
        // A cursor row of 0 would index before the first cell, so the assertion above has to end
        // the test first.
        const ScreenCell under = shown.At(shown.frame.cursorColumn, shown.frame.cursorRow);
        if (step.cursorRow < screenLines) {
            EXPECT_EQ(under.character, CellAt(step.cursorColumn, step.cursorRow).character) << where;
            EXPECT_EQ(under.attribute, CellAt(step.cursorColumn, step.cursorRow).attribute) << where;
        } else {
            // Only the row is compared: the status row is squeezed, so a screen column no longer
            // names the same character there.
            EXPECT_EQ(shown.frame.cursorRow, 20) << where;
        }
        EXPECT_EQ(shown.RowText(1).substr(0, 9), "Too small") << shown.RowText(1);
        // The long runs of blanks shrink to two, which gives 9 + 2 + 16 + 2 + 5 = 34 characters.
        EXPECT_EQ(shown.RowText(20).substr(0, 34), "BOB SMITH  Tolvane - Node 1  59:00") << shown.RowText(20);
        EXPECT_EQ(shown.At(60, 20).attribute, 0x17) << "the status row's colours fill its width";
    }
}

TEST(SysopTerminalView, TheNoticeSaysWhatIsShown) {
    struct Case {
        int height, width, cursorColumn, cursorRow;
        const char* notice;
    };
    // The size is given height first but worded width first. With 20 rows, 18 are left for the
    // window, so a cursor on row 24 gives rows 7-24. Columns are named only when the width cuts
    // some off. At 60 columns the long wording would need 65 characters, so the short one is used;
    // at 12 only its first words fit, and at 5 they are cut.
    const Case cases[] = {
        {20, 80, 1, 24, "Terminal too small, 80x20 < 80x25: rows 7-24 shown"},
        {24, 80, 1, 1, "Terminal too small, 80x24 < 80x25: rows 1-22 shown"},
        {30, 79, 79, 1, "Terminal too small, 79x30 < 80x25: rows 1-24, columns 1-79 shown"},
        {20, 60, 70, 24, "Too small, 60x20 < 80x25: rows 7-24, columns 11-70"},
        {2, 80, 1, 1, "Terminal too small, 80x2 < 80x25: the status row shown"},
        {10, 12, 1, 1, "Too small"},
        {10, 5, 1, 1, "Too s"},
    };
    for (const Case& c : cases) {
        TerminalView view{c.height, c.width};
        const Shown shown = Show(view, c.cursorColumn, c.cursorRow);
        EXPECT_EQ(UndersizedNotice(view), c.notice) << c.width << "x" << c.height;
        EXPECT_EQ(shown.RowText(1).substr(0, UndersizedNotice(view).size()), UndersizedNotice(view));
    }
}

// However small the terminal, the frame fits it and the status row is its last row.
TEST(SysopTerminalView, EveryTinySizeFitsAndKeepsTheStatusRow) {
    // The ranges run one past 25 and 80 to mix a large side with a small one; sizes that are large
    // enough both ways are skipped below.
    for (int height = 1; height <= 26; ++height)
        for (int width = 1; width <= 81; ++width) {
            TerminalView view{height, width};
            const Shown shown = Show(view, 80, 24);
            if (!Undersized(view)) continue;
            const std::string size = std::to_string(width) + "x" + std::to_string(height);
            // The height is only bounded from above, so the status row is looked up by the frame's
            // own height.
            ASSERT_LE(shown.frame.height, height) << size;
            ASSERT_EQ(shown.frame.width, std::min(width, screenColumns)) << size;
            ASSERT_EQ(shown.frame.cells.size(), static_cast<std::size_t>(shown.frame.height * shown.frame.width));
            ASSERT_LE(UndersizedNotice(view).size(), static_cast<std::size_t>(width)) << size;
            // At height 1 the top row is also the last, and the status row must win over the
            // notice.
            EXPECT_EQ(shown.At(1, shown.frame.height).character, 'B') << size;
            if (shown.frame.cursorRow != 0) {
                EXPECT_LE(shown.frame.cursorRow, shown.frame.height) << size;
                EXPECT_LE(shown.frame.cursorColumn, shown.frame.width) << size;
            }
            // One row goes to the status row and the second to the notice, so the window gets its
            // first row at height 3.
            EXPECT_EQ(shown.frame.cursorRow != 0, height >= 3) << size << ": the cursor's row shows where rows are left";
        }
}
}  // namespace
