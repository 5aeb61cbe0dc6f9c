#include "platform/dos/text_screen.h"


#include "platform/base/control_codes.h"
#include "platform/dos/power_on.h"
#include "platform/dos/speaker.h"
#include <algorithm>
#include <array>
#include <cstdio>

namespace {
constexpr std::uint8_t blankCharacter = ' ';

using ScreenRow = std::array<ScreenCell, screenColumns + 1>;  // [column], 1-based

// Where each screen row's cells are kept (1-based): scrolling a window of the screen's full width
// moves the rows' places, not their cells: a screen of text scrolls with every line.
constexpr std::array<std::uint8_t, screenLines + 1> rowsInOrder = [] {
    std::array<std::uint8_t, screenLines + 1> order{};
    for (std::size_t r = 0; r < order.size(); ++r) order[r] = static_cast<std::uint8_t>(r);
    return order;
}();

// The rest of the screen; the cursor's column, the window, the colours and the change count are
// text_screen_detail::cursor.
struct Screen {
    std::array<ScreenRow, screenLines + 1> rows{};
    std::array<std::uint8_t, screenLines + 1> rowAt = rowsInOrder;
    int row = 1;  // screen-absolute
    int textMode = textModeColour80;
    std::uint8_t cursorStart = 6;
    std::uint8_t cursorEnd = 7;
};
Screen screen;
constexpr text_screen_detail::Cursor PowerOnCursor(ScreenCell* cells) {
    return {cells, 1, {1, 1, screenColumns, screenLines}, 0x07, 0};
}
}  // namespace

text_screen_detail::Cursor text_screen_detail::cursor = PowerOnCursor(screen.rows[1].data());

namespace {
using text_screen_detail::cursor;
using text_screen_detail::PutCharacter;

void Touch() { ++cursor.changes; }

ScreenRow& Row(int row) { return screen.rows[screen.rowAt[static_cast<std::size_t>(row)]]; }

void FindCursorRow() { cursor.cells = Row(screen.row).data(); }
void MoveToRow(int row) {
    screen.row = row;
    FindCursorRow();
}

// A full-width window's rows change places (the top one becomes the new bottom line); a narrower
// window's part of each row moves up.
void ScrollWindowUp() {
    const WindowRect& w = cursor.window;
    if (w.left == 1 && w.right == screenColumns) {
        auto& order = screen.rowAt;
        std::rotate(order.begin() + w.top, order.begin() + w.top + 1, order.begin() + w.bottom + 1);
        FindCursorRow();
    } else {
        for (int r = w.top; r < w.bottom; ++r)
            std::copy(Row(r + 1).begin() + w.left, Row(r + 1).begin() + w.right + 1, Row(r).begin() + w.left);
    }
    std::fill(Row(w.bottom).begin() + w.left, Row(w.bottom).begin() + w.right + 1,
              ScreenCell{blankCharacter, cursor.attribute});
}

void LineFeed() {
    if (screen.row < cursor.window.bottom)
        MoveToRow(screen.row + 1);
    else
        ScrollWindowUp();
}

// The first test answers for every byte above CR, so a character costs one.
constexpr bool IsControl(std::uint8_t c) {
    return c <= ascii::carriageReturn &&
           (c == ascii::bell || c == ascii::backspace || c == ascii::lineFeed || c == ascii::carriageReturn);
}

// Past the window's right edge: the next line's start.
void WrapLine() {
    cursor.column = cursor.window.left;
    LineFeed();
}

// A character that takes a cell; a screen file's most. The wrap comes last, so that the common
// case needs no frame.
void PutCell(std::uint8_t c) {
    cursor.cells[cursor.column] = {c, cursor.attribute};
    Touch();
    if (++cursor.column > cursor.window.right) WrapLine();
}
}  // namespace

void text_screen_detail::PutCharacter(std::uint8_t c) {
    if (!IsControl(c)) return PutCell(c);
    switch (c) {
        case ascii::bell: Beep(); return;
        case ascii::backspace:
            if (cursor.column > cursor.window.left) --cursor.column;
            break;
        case ascii::carriageReturn: cursor.column = cursor.window.left; break;
        case ascii::lineFeed: LineFeed(); break;
        default: break;
    }
    Touch();
}

void SetWindow(int left, int top, int right, int bottom) {
    // As the PC's CRT window: a window that does not fit the screen is ignored.
    if (left < 1 || top < 1 || right > screenColumns || bottom > screenLines || left > right || top > bottom) return;
    cursor.window = {left, top, right, bottom};
    cursor.column = left;
    MoveToRow(top);
    Touch();
}

void ClearWindow() {
    const WindowRect& w = cursor.window;
    for (int r = w.top; r <= w.bottom; ++r)
        for (int c = w.left; c <= w.right; ++c) Row(r)[c] = {blankCharacter, cursor.attribute};
    cursor.column = w.left;
    MoveToRow(w.top);
    Touch();
}

void ClearToLineEnd() {
    for (int c = cursor.column; c <= cursor.window.right; ++c)
        Row(screen.row)[c] = {blankCharacter, cursor.attribute};
    Touch();
}

void MoveCursor(int column, int row) {
    const WindowRect& w = cursor.window;
    if (column < 1 || row < 1 || column > w.right - w.left + 1 || row > w.bottom - w.top + 1) return;
    cursor.column = w.left + column - 1;
    MoveToRow(w.top + row - 1);
    Touch();
}

int CursorX() { return cursor.column - cursor.window.left + 1; }
int CursorY() { return screen.row - cursor.window.top + 1; }

void SetTextColor(int colour) {
    std::uint8_t a = cursor.attribute & attr::backgroundMask;
    a |= static_cast<std::uint8_t>(colour & 0x0F);
    if (colour & 0x10) a |= attr::blink;
    cursor.attribute = a;
}

void SetTextBackground(int colour) {
    cursor.attribute = static_cast<std::uint8_t>((cursor.attribute & (attr::foregroundMask | attr::blink)) |
                                                 ((colour & 0x07) << 4));
}

std::uint8_t TextAttribute() { return cursor.attribute; }

// Runs of printable characters go into the row in one pass and count as one change.
void StandardWrite(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (IsControl(c)) {
            PutCharacter(c);
            ++i;
            continue;
        }
        // Kept in locals: a cell's store could otherwise change them as far as the compiler knows.
        ScreenCell* const cells = cursor.cells;
        const std::uint8_t attribute = cursor.attribute;
        const int right = cursor.window.right;
        int column = cursor.column;
        while (i < text.size() && column <= right && !IsControl(static_cast<std::uint8_t>(text[i])))
            cells[column++] = {static_cast<std::uint8_t>(text[i++]), attribute};
        cursor.column = column;
        if (column > right) WrapLine();
        Touch();
    }
}
void StandardWriteInt(long value) {
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%ld", value);
    StandardWrite(std::string_view(digits, static_cast<std::size_t>(n)));
}
void StandardWriteLine(std::string_view text) {
    StandardWrite(text);
    PutCharacter(ascii::carriageReturn);
    PutCharacter(ascii::lineFeed);
}

int currentTextMode() { return screen.textMode; }

void SetTextMode(int mode) {
    screen.textMode = mode;
    cursor.window = {1, 1, screenColumns, screenLines};
    cursor.attribute = 0x07;
    ClearWindow();
}

void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
    screen.cursorStart = startLine;
    screen.cursorEnd = endLine;
    Touch();
}
bool CursorHidden() { return (screen.cursorStart & 0x20) != 0; }
std::uint8_t CursorStartLine() { return screen.cursorStart; }
std::uint8_t CursorEndLine() { return screen.cursorEnd; }

ScreenCell ScreenCellAt(int column, int row) {
    if (column < 1 || column > screenColumns || row < 1 || row > screenLines) return {};
    return Row(row)[column];
}
int CursorScreenColumn() { return cursor.column; }
int CursorScreenRow() { return screen.row; }

std::string ScreenRowText(int row) {
    std::string text;
    if (row < 1 || row > screenLines) return text;
    for (int c = 1; c <= screenColumns; ++c) text.push_back(static_cast<char>(Row(row)[c].character));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::uint64_t ScreenChangeCount() { return cursor.changes; }

void PokeScreenCell(int column, int row, ScreenCell cell) {
    if (column < 1 || column > screenColumns || row < 1 || row > screenLines) return;
    ScreenCell& shown = Row(row)[column];
    if (shown.character == cell.character && shown.attribute == cell.attribute) return;
    shown = cell;
    Touch();
}

void PlaceHardwareCursor(int column, int row) {
    if (column < 1 || column > screenColumns || row < 1 || row > screenLines) return;
    if (cursor.column == column && screen.row == row) return;
    cursor.column = column;
    MoveToRow(row);
    Touch();
}
WindowRect CurrentWindow() { return cursor.window; }

void ResetTextScreen() {
    std::uint64_t changes = cursor.changes;
    screen = Screen{};
    cursor = PowerOnCursor(nullptr);
    for (auto& row : screen.rows) row.fill(ScreenCell{});
    FindCursorRow();
    cursor.changes = changes + 1;
}
