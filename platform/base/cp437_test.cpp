/*
 * Checks the glyph table against the C library's iconv where that can judge it, and by rules and
 * sample glyphs where it cannot. The upper half is compared byte by byte, while the control range
 * rests on a few glyphs written out by hand. The last test sends the table back through the
 * reverse lookup.
 */
#include "platform/base/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>

namespace {
// The C library's own code page 437 table is an independent source for the upper half; it maps
// the control range to control codes, which the screen never shows.
char32_t LibraryGlyph(std::uint8_t byte) {
    // Naming the byte order keeps a byte order mark out of the output, so one character fits the
    // four bytes.
    iconv_t convert = iconv_open("UTF-32LE", "CP437");
    if (convert == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inPointer = in;
    char* outPointer = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    const std::size_t result = iconv(convert, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(convert);
    if (result == static_cast<std::size_t>(-1)) return 0;
    // Put together low byte first on any host: 0x82 converts to E9 00 00 00, which gives 0xE9.
    return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
}

TEST(Cp437, UpperHalfMatchesTheCLibrarysTable) {
    // A failed conversion gives 0, so a known letter tells a missing converter from a wrong table
    // entry.
    if (LibraryGlyph('A') != U'A') GTEST_SKIP() << "no CP437 converter in this C library";
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        EXPECT_EQ(static_cast<std::uint32_t>(cp437ToUnicode[byte]), static_cast<std::uint32_t>(LibraryGlyph(byte)))
            << std::hex << byte;
}

TEST(Cp437, EveryByteIsAPrintableGlyph) {
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t c = cp437ToUnicode[byte];
        EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << "byte " << byte << " would reach the terminal raw";
    }
    struct Glyph {
        std::uint8_t byte;
        char32_t unicode;
    };
    for (const Glyph g : {Glyph{0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'}, {0x0D, U'♪'}, {0x1B, U'←'}, {0x1F, U'▼'},
                          {0x7F, U'⌂'}, {0xB3, U'│'}, {0xC4, U'─'}, {0xDB, U'█'}})
        EXPECT_EQ(static_cast<std::uint32_t>(cp437ToUnicode[g.byte]), static_cast<std::uint32_t>(g.unicode))
            << std::hex << int{g.byte};
}

TEST(Cp437, GlyphsAreDistinctSoTypedCharactersMapBack) {
    std::set<char32_t> seen;
    // Starts at 1 because byte 0 shares its blank with 0x20 and would fail the insert.
    for (int byte = 1; byte < 256; ++byte) EXPECT_TRUE(seen.insert(cp437ToUnicode[byte]).second) << byte;
    for (int byte = 0x80; byte <= 0xFF; ++byte) EXPECT_EQ(Cp437HighByteFor(cp437ToUnicode[byte]), byte);
    EXPECT_EQ(Cp437HighByteFor(U'€'), 0);
}
}  // namespace
