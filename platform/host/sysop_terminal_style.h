#pragma once
// How one cell of the PC's text screen is drawn on the sysop's terminal, as a pure function of the
// cell and what the terminal offers: colour pairs where it has enough, bold and reverse where not,
// and plain ASCII glyphs where it cannot write UTF-8.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <cstdint>

#include "platform/dos/text_screen.h"

enum class ColourDepth { none, eight, sixteen };

struct TerminalColours {
    ColourDepth depth = ColourDepth::none;
    bool pairZeroUsed = false;  // pairs are scarce: light grey on black is the terminal's own pair 0
};

inline constexpr int pcBackgrounds = 8;

// What a terminal with this many colours and colour pairs (curses' COLORS, COLOR_PAIRS) can show.
TerminalColours ChooseColours(int colours, int pairs);
int ForegroundsShown(const TerminalColours& colours);  // 16, 8, or 0 with no colour
short CursesForeground(int pcColour);
short CursesBackground(int pcColour);
short PairNumber(const TerminalColours& colours, int foreground, int background);

// The glyph for a PC character: its Unicode form on a UTF-8 terminal, else itself when it is
// printable ASCII, a space for NUL and '?' for the rest.
char32_t CellGlyph(std::uint8_t character, bool utf8);

struct CellStyle {
    char32_t glyph = U' ';
    attr_t attributes = A_NORMAL;
    short pair = 0;
};
CellStyle StyleCell(ScreenCell cell, const TerminalColours& colours, bool utf8);
