/*
 * Converts between the PC's characters and UTF-8 one character at a time, through the glyph table
 * and its reverse lookup. No state is kept between calls. The UTF-8 loops count on NextUtf8 to
 * move the position on even at a broken byte, or they would not end.
 */
#include "platform/base/host_text.h"

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"

namespace {
constexpr char unshown = '?';

constexpr bool ControlCode(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// One malformed byte rejects the whole text, so "caf\x82" stays PC text; plain ASCII gives false
// too, as it needs no conversion.
bool IsUtf8BeyondAscii(std::string_view text) {
    bool beyondAscii = false;
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        if (!NextUtf8(text, at, c)) return false;
        beyondAscii = beyondAscii || c >= 0x80;
    }
    return beyondAscii;
}
}  // namespace

std::string HostText(std::string_view pcText) {
    std::string out;
    out.reserve(pcText.size());
    for (char byte : pcText) {
        const auto pc = static_cast<unsigned char>(byte);
        // Tested before the lookup, since the table has glyphs for these bytes too. ControlCode
        // would be wrong here: 0x80 to 0x9F are letters in PC text.
        if (pc < 0x20 || pc == 0x7F)
            out.push_back(unshown);
        else
            AppendUtf8(out, cp437ToUnicode[pc]);
    }
    return out;
}

std::string HostSafeText(std::string_view hostText) {
    std::string out;
    out.reserve(hostText.size());
    for (std::size_t at = 0; at < hostText.size();) {
        const std::size_t from = at;
        char32_t c = 0;
        // The character is looked at only after a good decode; the broken "\xC3x" gives "?x".
        if (!NextUtf8(hostText, at, c) || ControlCode(c))
            out.push_back(unshown);
        else
            out.append(hostText.substr(from, at - from));
    }
    return out;
}

std::size_t HostTextWidth(std::string_view hostText) {
    std::size_t columns = 0;
    for (std::size_t at = 0; at < hostText.size();) {
        char32_t c = 0;
        // The result is ignored on purpose: a broken byte counts one column, like its question
        // mark in HostSafeText.
        NextUtf8(hostText, at, c);
        ++columns;
    }
    return columns;
}

std::string HostTextPadded(std::string_view hostText, std::size_t width) {
    std::string out(hostText);
    for (std::size_t columns = HostTextWidth(hostText); columns < width; ++columns) out.push_back(' ');
    return out;
}

std::string PcTextFromBoardText(std::string_view text) {
    if (!IsUtf8BeyondAscii(text)) return std::string(text);
    std::string pc;
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        // Cannot fail here, as the check above decoded the whole text.
        NextUtf8(text, at, c);
        if (c < 0x80) {
            pc.push_back(static_cast<char>(c));
        } else {
            const std::uint8_t byte = Cp437HighByteFor(c);
            pc.push_back(byte != 0 ? static_cast<char>(byte) : unshown);
        }
    }
    return pc;
}
