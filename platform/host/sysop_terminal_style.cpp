/*
 * Turns a PC text cell into a curses glyph, attributes and colour pair. ChooseColours settles the
 * depth from the terminal's colour and pair counts, and StyleCell works from that result. Nothing
 * is stored here, so curses must have its pairs set up under the same PairNumber numbering and the
 * same TerminalColours.
 */
#include "platform/host/sysop_terminal_style.h"

#include <array>

#include "platform/base/cp437.h"

namespace {
// PC colours are numbered blue-green-red, curses colours red-green-blue.
constexpr std::array<short, 8> cursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
constexpr int brightColours = 8;  // PC colours 8..15 are the bright forms of 0..7
}  // namespace

TerminalColours ChooseColours(int colours, int pairs) {
    const bool sixteen = colours >= 16 && pairs >= 16 * pcBackgrounds;
    const int foregrounds = sixteen ? 16 : 8;
    if (pairs < foregrounds * pcBackgrounds) return {};
    // Past the check above, <= can only mean an exact fit: 256 colours with 64 pairs gives eight
    // foregrounds, and pair 0 must carry a combination too.
    return {sixteen ? ColourDepth::sixteen : ColourDepth::eight, pairs <= foregrounds * pcBackgrounds};
}

int ForegroundsShown(const TerminalColours& colours) {
    switch (colours.depth) {
        case ColourDepth::sixteen: return 16;
        case ColourDepth::eight: return 8;
        case ColourDepth::none: break;
    }
    return 0;
}

short CursesForeground(int pcColour) {
    // PC colour 12 has low bits 4, which map to COLOR_RED (1); adding 8 gives 9.
    return static_cast<short>(cursesColour[pcColour & 7] + (pcColour >= brightColours ? brightColours : 0));
}

short CursesBackground(int pcColour) { return cursesColour[pcColour & 7]; }

// Light grey on black comes first, so that where pairs are scarce it is the terminal's pair 0.
short PairNumber(const TerminalColours& colours, int foreground, int background) {
    // The XOR moves colour 7 to slot 0 and keeps numbers unique: 15 on 1 gives 8 * 8 + 1 = 65, or
    // 66 when pair 0 is left alone.
    return static_cast<short>((foreground ^ 7) * pcBackgrounds + background + (colours.pairZeroUsed ? 0 : 1));
}

char32_t CellGlyph(std::uint8_t character, bool utf8) {
    if (utf8 || (character >= 0x20 && character < 0x7F)) return cp437ToUnicode[character];
    return character == 0 ? U' ' : U'?';
}

CellStyle StyleCell(ScreenCell cell, const TerminalColours& colours, bool utf8) {
    const int foreground = cell.attribute & attr::foregroundMask;
    const int background = (cell.attribute & attr::backgroundMask) >> 4;
    CellStyle style;
    style.glyph = CellGlyph(cell.character, utf8);
    style.attributes = (cell.attribute & attr::blink) != 0 ? A_BLINK : A_NORMAL;
    switch (colours.depth) {
        case ColourDepth::sixteen: style.pair = PairNumber(colours, foreground, background); break;
        case ColourDepth::eight:
            style.pair = PairNumber(colours, foreground & 7, background);
            // The pair holds only the low three bits, so 12 becomes 4 in bold.
            if (foreground >= brightColours) style.attributes |= A_BOLD;
            break;
        case ColourDepth::none:
            if (foreground >= brightColours) style.attributes |= A_BOLD;
            // The hue is lost: every background but black looks the same.
            if (background != 0) style.attributes |= A_REVERSE;
            break;
    }
    return style;
}
