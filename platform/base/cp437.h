#pragma once
// The glyphs of the PC's character set (code page 437) as Unicode. The control range has glyphs
// too: the text screen shows every byte as a character, so a byte from the caller is drawn,
// never sent to the sysop's terminal raw.
#include <array>
#include <cstdint>

#include "platform/base/table_checks.h"

inline constexpr auto cp437ToUnicode = std::to_array<char32_t>({
    // 0x00 - 0x1F: the glyphs the PC draws for control codes (NUL is blank)
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20 - 0x7F: ASCII, with the house glyph at 0x7F
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80 - 0xFF
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
});
static_assert(cp437ToUnicode.size() == 256, "one glyph for each byte");
// Every byte draws a glyph of its own, but NUL, which is blank as the space is.
static_assert([] {
    auto glyphs = cp437ToUnicode;
    glyphs[0] = U'\0';
    return KeysUnique(glyphs);
}(), "each glyph once");
static_assert(cp437ToUnicode[0x41] == U'A' && cp437ToUnicode[0xDB] == U'█' && cp437ToUnicode[0xFF] == 0xA0);

// The byte of the upper half (128..255) that shows code point, or 0 when none does: a key typed
// as Unicode on the sysop's terminal arrives as the PC's character for it.
constexpr std::uint8_t Cp437HighByteFor(char32_t codePoint) {
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        if (cp437ToUnicode[byte] == codePoint) return static_cast<std::uint8_t>(byte);
    return 0;
}
static_assert(Cp437HighByteFor(U'é') == 0x82 && Cp437HighByteFor(U'A') == 0);
