#pragma once
// The PC's 80x25 colour text screen: the truth of the local screen. The sysop's terminal is
// drawn from these cells; tests read them directly. Coordinates are 1-based; cursor positions
// given to and taken from the door are relative to the current window.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int screenColumns = 80;
inline constexpr int screenLines = 25;

struct ScreenCell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
};

namespace attr {
inline constexpr std::uint8_t foregroundMask = 0x0F;
inline constexpr std::uint8_t backgroundMask = 0x70;
inline constexpr std::uint8_t blink = 0x80;
}  // namespace attr

struct WindowRect {
    int left, top, right, bottom;
};

namespace text_screen_detail {
// What a character's write reads and moves, kept here so that a screen file's common character
// (one that takes a cell, with the window's row room after it) is written in line.
struct Cursor {
    ScreenCell* cells;  // the cursor row's, [column]: found again whenever the row or its place changes
    int column;         // screen-absolute
    WindowRect window;
    std::uint8_t attribute;
    std::uint64_t changes;  // ScreenChangeCount
};
extern Cursor cursor;
void PutCharacter(std::uint8_t character);  // every other character: controls, the wrap
}  // namespace text_screen_detail

// Text modes as the video BIOS numbers them.
inline constexpr int textModeBw80 = 2;
inline constexpr int textModeColour80 = 3;
inline constexpr int textModeMono = 7;

void SetWindow(int left, int top, int right, int bottom);
void ClearWindow();
void ClearToLineEnd();
void MoveCursor(int column, int row);
int CursorX();
int CursorY();
void SetTextColor(int colour);       // 0..15; 16..31 blinking
void SetTextBackground(int colour);  // 0..7, higher bits ignored
std::uint8_t TextAttribute();

// standardOutput: written at the cursor in the current colours; BEL beeps, BS moves left
// (never past the window's left edge, erasing nothing), CR to the left edge, LF one row down;
// wraps at the window's right edge and scrolls inside the window.
void StandardWrite(std::string_view text);
inline void StandardWriteChar(std::uint8_t character) {
    using text_screen_detail::cursor;
    const int column = cursor.column;
    if (character > '\r' && column < cursor.window.right) {
        cursor.column = column + 1;
        cursor.cells[column] = {character, cursor.attribute};
        ++cursor.changes;
        return;
    }
    text_screen_detail::PutCharacter(character);
}
void StandardWriteInt(long value);
void StandardWriteLine(std::string_view text = {});

int currentTextMode();
void SetTextMode(int mode);

// Cursor shape as set through the video BIOS (start line bit 5 set hides it).
void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine);
bool CursorHidden();
std::uint8_t CursorStartLine();
std::uint8_t CursorEndLine();

// For the sysop's terminal and for tests.
ScreenCell ScreenCellAt(int column, int row);  // screen-absolute
int CursorScreenColumn();
int CursorScreenRow();
std::string ScreenRowText(int row);  // the row's characters, trailing blanks removed
std::uint64_t ScreenChangeCount();   // grows with every change of a cell, the cursor or its shape
WindowRect CurrentWindow();

// Video memory and the hardware cursor, written directly as a program may write B800:0000 and
// set the cursor through INT 10h: screen-absolute, the window and colours untouched. A cell or
// position outside the screen is ignored.
void PokeScreenCell(int column, int row, ScreenCell cell);
void PlaceHardwareCursor(int column, int row);

