/*
 * Checks the cell styling in the order it builds up: the choice of depth, the numbering of pairs,
 * the colour order, then whole cells and glyphs. The functions are pure, so each test feeds plain
 * values and needs no terminal or curses start-up. Most checks run over tables whose failure
 * messages name the case.
 */
#include "platform/host/sysop_terminal_style.h"

#include <gtest/gtest.h>

#include <set>

namespace {
constexpr TerminalColours sixteenColours{ColourDepth::sixteen, false};
// Pair 0 is left unused here, so the pairs expected from this setting start at 1.
constexpr TerminalColours eightColours{ColourDepth::eight, false};
constexpr TerminalColours noColours{};

TEST(SysopTerminalStyle, ColourDepthFollowsWhatTheTerminalOffers) {
    struct Case {
        int colours, pairs;
        ColourDepth depth;
        bool pairZeroUsed;
    };
    // The cases sit on the limits: 128 = 16 * 8 pairs just suffice for sixteen foregrounds and 64
    // = 8 * 8 for eight, both using pair 0, while one pair fewer drops to the next depth down.
    for (const Case& c : {Case{256, 65536, ColourDepth::sixteen, false}, Case{16, 128, ColourDepth::sixteen, true},
                          Case{16, 127, ColourDepth::eight, false}, Case{8, 64, ColourDepth::eight, true},
                          Case{8, 63, ColourDepth::none, false}, Case{0, 0, ColourDepth::none, false}}) {
        const TerminalColours chosen = ChooseColours(c.colours, c.pairs);
        EXPECT_EQ(chosen.depth, c.depth) << c.colours << " colours, " << c.pairs << " pairs";
        EXPECT_EQ(chosen.pairZeroUsed, c.pairZeroUsed) << c.pairs << " pairs";
    }
}

// Every PC colour pair gets a pair of its own within what the terminal has, and light grey on
// black is pair 0 where pairs are scarce.
TEST(SysopTerminalStyle, PairNumbersAreDistinctAndFit) {
    for (const TerminalColours colours : {TerminalColours{ColourDepth::sixteen, true}, TerminalColours{ColourDepth::sixteen, false},
                                          TerminalColours{ColourDepth::eight, true}}) {
        const int foregrounds = ForegroundsShown(colours);
        std::set<short> seen;
        for (int fg = 0; fg < foregrounds; ++fg)
            for (int bg = 0; bg < pcBackgrounds; ++bg) {
                const short pair = PairNumber(colours, fg, bg);
                // insert reports false for a number already seen, so two colour combinations
                // sharing a pair fail here.
                EXPECT_TRUE(seen.insert(pair).second) << "fg " << fg << " bg " << bg;
                // With pair 0 in use the highest number allowed is 127 or 63; otherwise the range
                // shifts up by one, to 128.
                EXPECT_LT(pair, foregrounds * pcBackgrounds + (colours.pairZeroUsed ? 0 : 1));
            }
        EXPECT_EQ(PairNumber(colours, 7, 0), colours.pairZeroUsed ? 0 : 1);
    }
}

TEST(SysopTerminalStyle, CursesColoursInRedGreenBlueOrder) {
    EXPECT_EQ(CursesForeground(1), COLOR_BLUE);
    EXPECT_EQ(CursesForeground(4), COLOR_RED);
    // 14 is 8 + 6: the low three bits pick yellow and the bright form adds 8.
    EXPECT_EQ(CursesForeground(14), COLOR_YELLOW + 8);
    EXPECT_EQ(CursesBackground(6), COLOR_YELLOW);
}

TEST(SysopTerminalStyle, CellsAtEachColourDepth) {
    struct Case {
        const char* name;
        std::uint8_t attribute;
        TerminalColours colours;
        attr_t attributes;
        short pair;
    };
    // The expected pairs come from PairNumber itself, so these cases check which foreground and
    // background StyleCell passes on, not the numbering. 0x1F is foreground 15 on background 1,
    // and at eight colours the 15 becomes 7 plus bold.
    const Case cases[] = {
        {"bright white on blue, 16 colours", 0x1F, sixteenColours, A_NORMAL, PairNumber(sixteenColours, 15, 1)},
        {"bright white on blue, 8 colours: bold", 0x1F, eightColours, A_BOLD, PairNumber(eightColours, 7, 1)},
        {"bright white on blue, no colour: bold, reverse", 0x1F, noColours, A_BOLD | A_REVERSE, 0},
        {"grey on black, no colour: plain", 0x07, noColours, A_NORMAL, 0},
        {"blinking red, 16 colours", 0x84, sixteenColours, A_BLINK, PairNumber(sixteenColours, 4, 0)},
        {"blinking yellow, 8 colours", 0x8E, eightColours, A_BLINK | A_BOLD, PairNumber(eightColours, 6, 0)},
    };
    for (const Case& c : cases) {
        const CellStyle style = StyleCell({'A', c.attribute}, c.colours, true);
        EXPECT_EQ(style.attributes, c.attributes) << c.name;
        EXPECT_EQ(style.pair, c.pair) << c.name;
        EXPECT_EQ(style.glyph, U'A') << c.name;
    }
}

TEST(SysopTerminalStyle, GlyphsFallBackToAsciiWithoutUtf8) {
    struct Case {
        std::uint8_t character;
        char32_t utf8, plain;
    };
    // Both ends of the ASCII range matter: 0x7F has a glyph in the PC's set but is a control code
    // in ASCII, so it becomes '?', and NUL is a blank either way.
    for (const Case& c : {Case{'A', U'A', U'A'}, Case{'~', U'~', U'~'}, Case{0xDB, U'█', U'?'}, Case{0x01, U'☺', U'?'},
                          Case{0x7F, U'⌂', U'?'}, Case{0x00, U' ', U' '}}) {
        EXPECT_EQ(CellGlyph(c.character, true), c.utf8) << int{c.character};
        EXPECT_EQ(CellGlyph(c.character, false), c.plain) << int{c.character};
        // The same character goes through StyleCell too, to show that it hands the utf8 flag on.
        EXPECT_EQ(StyleCell({c.character, 0x07}, noColours, false).glyph, c.plain) << int{c.character};
    }
    for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(CellGlyph(static_cast<std::uint8_t>(c), false), static_cast<char32_t>(c));
}
}  // namespace
