/*
 * Fits the 80x25 text screen into a terminal of another size. When the terminal is too small, the
 * frame is a notice row, a window onto rows 1 to 24 and the status row; otherwise it is the whole
 * screen. FollowCursor moves the window's top and left in the view, and ComposeFrame and
 * UndersizedNotice only read them, so it must run first after a cursor move or a resize. Screen
 * and frame positions count from 1.
 */
#include "platform/host/sysop_terminal_view.h"

#include <algorithm>

namespace {
constexpr int windowLines = screenLines - 1;  // rows 1..24; row 25 is the status row
constexpr std::uint8_t noticeAttribute = 0x4F;  // bright white on red: not a colour the door's screens use there
constexpr int statusGap = 2;                    // blanks kept between the status row's words when squeezed

// A single row goes to the status row alone, so the notice needs a height of at least 2.
bool HasNotice(const TerminalView& view) { return Undersized(view) && view.height >= 2; }

int WindowRows(const TerminalView& view) {
    if (!Undersized(view)) return screenLines;
    // Two rows are set aside for the notice and the status row: 24 lines leave 22, and 1 or 2
    // lines leave none. The upper limit matters for a terminal that is tall but narrow.
    return std::clamp(view.height - 2, 0, windowLines);
}

int FrameColumns(const TerminalView& view) { return std::min(view.width, screenColumns); }

// The window's screen row (or column) range must hold the cursor and stay on the screen.
int Follow(int first, int shown, int cursor, int last) {
    if (shown <= 0) return 1;
    // A cursor outside the range, such as one on the status row, leaves the window where it was.
    if (cursor >= 1 && cursor <= last) {
        if (cursor < first) first = cursor;
        // With 22 of 24 rows shown from row 1, a cursor on row 24 moves the window to 24 - 22 + 1
        // = 3.
        if (cursor > first + shown - 1) first = cursor - shown + 1;
    }
    // Also corrects a position kept from a smaller terminal, which could now run past the last row
    // or column.
    return std::clamp(first, 1, std::max(1, last - shown + 1));
}

// The status row in fewer than 80 columns: its words with the long runs of blanks between them
// shortened, so the name, the node and the time left still show.
std::vector<ScreenCell> SqueezedStatusRow(ScreenReader cellAt, int columns) {
    std::vector<ScreenCell> cells;
    int blanks = 0;
    for (int column = 1; column <= screenColumns; ++column) {
        const ScreenCell cell = cellAt(column, screenLines);
        // Counts the current run of blanks, so a run of ten keeps its first two cells and a single
        // blank between words stays.
        blanks = cell.character == ' ' ? blanks + 1 : 0;
        if (blanks <= statusGap) cells.push_back(cell);
    }
    // Cuts what is still too long, or fills up with the row's last cell so that the colour carries
    // on to the edge.
    cells.resize(static_cast<std::size_t>(columns), cellAt(screenColumns, screenLines));
    return cells;
}

std::string Range(const char* what, int first, int shown) {
    return std::string(what) + " " + std::to_string(first) + "-" + std::to_string(first + shown - 1);
}
}  // namespace

bool Undersized(const TerminalView& view) { return view.height < screenLines || view.width < screenColumns; }

void FollowCursor(TerminalView& view, int cursorColumn, int cursorRow) {
    if (!Undersized(view)) {
        view.top = view.left = 1;
        return;
    }
    view.top = Follow(view.top, WindowRows(view), cursorRow, windowLines);
    view.left = Follow(view.left, FrameColumns(view), cursorColumn, screenColumns);
}

void ComposeFrame(const TerminalView& view, ScreenReader cellAt, int cursorColumn, int cursorRow,
                  TerminalFrame& frame) {
    const bool undersized = Undersized(view);
    const int noticeRows = HasNotice(view) ? 1 : 0;
    const int windowRows = WindowRows(view);
    frame.width = FrameColumns(view);
    frame.height = undersized ? noticeRows + windowRows + 1 : screenLines;
    // The old contents need no clearing, since the rows written below cover the whole frame.
    frame.cells.resize(static_cast<std::size_t>(frame.height * frame.width));
    // Takes the row first, while cellAt takes the column first. It reads frame.width, which must
    // be set before its first use.
    auto at = [&](int row, int column) -> ScreenCell& { return frame.cells[(row - 1) * frame.width + (column - 1)]; };

    if (noticeRows != 0) {
        const std::string notice = UndersizedNotice(view);
        for (int column = 1; column <= frame.width; ++column) {
            const std::size_t i = static_cast<std::size_t>(column - 1);
            at(1, column) = {static_cast<std::uint8_t>(i < notice.size() ? notice[i] : ' '), noticeAttribute};
        }
    }
    const int top = undersized ? view.top : 1;
    const int left = undersized ? view.left : 1;
    for (int row = 1; row <= windowRows; ++row)
        for (int column = 1; column <= frame.width; ++column)
            at(noticeRows + row, column) = cellAt(left + column - 1, top + row - 1);
    if (undersized) {
        const std::vector<ScreenCell> status = SqueezedStatusRow(cellAt, frame.width);
        std::copy(status.begin(), status.end(), &at(frame.height, 1));
    }

    // 0 means that the cursor is not in the frame; it stays so when the window does not hold it.
    frame.cursorRow = frame.cursorColumn = 0;
    if (cursorRow == screenLines && undersized) {
        frame.cursorRow = frame.height;
        // Squeezing moves the words, so the column is only held within the frame, not mapped to
        // the cell it was on.
        frame.cursorColumn = std::min(cursorColumn, frame.width);
    } else if (cursorRow >= top && cursorRow < top + windowRows && cursorColumn >= left &&
               cursorColumn < left + frame.width) {
        // With the notice shown and top at 3, screen row 24 lands on frame row 1 + 24 - 3 + 1 =
        // 23.
        frame.cursorRow = noticeRows + cursorRow - top + 1;
        frame.cursorColumn = cursorColumn - left + 1;
    }
}

std::string UndersizedNotice(const TerminalView& view) {
    const int windowRows = WindowRows(view);
    const std::string size = std::to_string(view.width) + "x" + std::to_string(view.height);
    std::string shown = windowRows > 0 ? Range("rows", view.top, windowRows) : "the status row";
    if (view.width < screenColumns && windowRows > 0) shown += ", " + Range("columns", view.left, view.width);
    const std::string needed = std::to_string(screenColumns) + "x" + std::to_string(screenLines);
    const std::string forms[] = {"Terminal too small, " + size + " < " + needed + ": " + shown + " shown",
                                 "Too small, " + size + " < " + needed + ": " + shown, "Too small"};
    // The longest form that fits wins: at 60x20 showing rows 1-18 and columns 1-60, the first
    // takes 64 characters, so the second, with 49, is used.
    for (const std::string& form : forms)
        if (static_cast<int>(form.size()) <= view.width) return form;
    // Below 9 columns even the shortest form is cut, and the lower limit of 0 keeps a negative
    // width from becoming a huge length.
    return forms[2].substr(0, static_cast<std::size_t>(std::max(view.width, 0)));
}
