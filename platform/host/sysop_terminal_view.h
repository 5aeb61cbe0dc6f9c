#pragma once
// What a sysop terminal shows of the PC's 80x25 text screen. One of at least 80x25 shows it all
// from its top-left corner. A smaller one would hide the status row and, as a chat goes down the
// screen, the newest lines; so it says it is too small on its top row, shows the status row on its
// bottom row (squeezed to the width) and between them a window on rows 1..24 that follows the
// cursor: the window moves only when the cursor leaves it, as a terminal's own view would.
#include <string>
#include <vector>

#include "platform/dos/text_screen.h"

struct TerminalView {
    int height = screenLines;  // the terminal's size, rows and columns
    int width = screenColumns;
    int top = 1;   // the window's first screen row
    int left = 1;  // and column
};

bool Undersized(const TerminalView& view);

// Moves the window the least that brings the cursor into it.
void FollowCursor(TerminalView& view, int cursorColumn, int cursorRow);

struct TerminalFrame {
    int height = 0;
    int width = 0;
    std::vector<ScreenCell> cells;  // row by row
    int cursorRow = 0;              // on the terminal, 1-based; 0 when the cursor's cell is not shown
    int cursorColumn = 0;
};

using ScreenReader = ScreenCell (*)(int column, int row);

// The terminal's cells for the view (after FollowCursor), written into frame.
void ComposeFrame(const TerminalView& view, ScreenReader cellAt, int cursorColumn, int cursorRow,
                  TerminalFrame& frame);

// The top row's words on an undersized terminal, at most view.width long.
std::string UndersizedNotice(const TerminalView& view);
