/*
 * Reads DOS text files byte by byte, with number, case and name routines beside it that keep no
 * state. ReadTextLine and TextFileEnded share the look-ahead byte and the ended flag, which stays
 * set until the file is closed or opened again. Past the end ReadTextLine still returns an empty
 * line, so a caller tells it from a blank one by lastLineMissing, or by asking TextFileEnded
 * first.
 */
#include "runtime/text_file.h"

#include <charconv>

#include "platform/base/ascii_case.h"
#include "platform/base/control_codes.h"
#include "platform/base/host_text.h"

namespace {
constexpr int noByte = -1;
constexpr char blank = ' ';

int NextByte(TextFile& file) {
    if (file.lookahead != noByte) {
        const int c = file.lookahead;
        file.lookahead = noByte;
        return c;
    }
    return DosReadByte(file.file);
}

// The start value 99 lies outside both bases, so a character that is no digit gives -1, as does a
// digit too high for the base: 'A' is 10 in base 16 but -1 in base 10.
int DigitValue(char c, int base) {
    int value = 99;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    return value < base ? value : -1;
}

// Only the first separator divides; later ones are dropped and the parts run together, so "JOHN
// VAN DYKE" gives "JOHN" and "VANDYKE". A leading blank leaves first empty and puts the whole name
// in last.
template <std::size_t Capacity>
void SplitAtSeparator(std::string_view text, ShortText<Capacity>& first, ShortText<Capacity>& last,
                      bool nulSeparates) {
    first.clear();
    last.clear();
    bool separatorPassed = false;
    for (char c : text) {
        if (c == blank || (nulSeparates && c == '\0')) {
            separatorPassed = true;
            continue;
        }
        (separatorPassed ? last : first).push_back(c);
    }
}
}  // namespace

bool OpenTextFile(TextFile& file, std::string_view dosName) {
    CloseTextFile(file);
    return DosOpenRead(file.file, dosName);
}

void CloseTextFile(TextFile& file) {
    DosClose(file.file);
    // A byte left over here would otherwise turn up as the first one of the next file opened in
    // this object.
    file.lookahead = noByte;
    file.ended = false;
    file.linesRead = 0;
    file.lastLineMissing = false;
    file.lineEndsSeen = 0;
}

bool TextFileEnded(TextFile& file) {
    // Finding the end takes a real read, so the byte is kept for ReadTextLine. With one already
    // waiting nothing is read, and asking repeatedly loses nothing.
    if (!file.ended && file.lookahead == noByte) {
        const int c = DosReadByte(file.file);
        if (c == noByte || c == ascii::ctrlZ)
            file.ended = true;
        else
            file.lookahead = c;
    }
    return file.ended;
}

ShortText<255> ReadTextLine(TextFile& file) {
    ShortText<255> line;  // keeps the first 255 characters; the rest of the line is skipped
    ++file.linesRead;
    // Holds until a byte before the end is read: "abc" without a line end is still a line, but the
    // read after a final CR LF is a missing one.
    file.lastLineMissing = true;
    while (!file.ended) {
        const int c = NextByte(file);
        if (c == noByte || c == ascii::ctrlZ) {
            file.ended = true;
            break;
        }
        file.lastLineMissing = false;
        if (c == ascii::lineFeed) {
            file.lineEndsSeen |= lineEnd::lineFeed;
            break;
        }
        if (c == ascii::carriageReturn) {
            // A CR ends the line whatever follows; a byte other than LF goes back as the start of
            // the next line. In "a\rb" the 'b' is kept, and cr is noted.
            const int next = NextByte(file);
            if (next == noByte || next == ascii::ctrlZ)
                file.ended = true;
            else if (next != ascii::lineFeed)
                file.lookahead = next;
            if (next == ascii::lineFeed)
                file.lineEndsSeen |= lineEnd::crLf;
            else if (!file.ended)
                file.lineEndsSeen |= lineEnd::cr;
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    // Boards and sysops on Linux write their files in UTF-8: the same letters for the door. A
    // byte-order mark stays as it is, for the reader to name.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    const std::string_view text = line.view();
    // The mark is cut off before the conversion and put back in front unchanged.
    const std::size_t mark = text.starts_with(byteOrderMark) ? byteOrderMark.size() : 0;
    return ShortText<255>(std::string(text.substr(0, mark)) + PcTextFromBoardText(text.substr(mark)));
}

// Counts calls, not lines found: past the end linesRead still goes up.
void SkipTextLines(TextFile& file, int count) {
    for (int i = 0; i < count; ++i) ReadTextLine(file);
}

// Takes leading blanks, one sign, an optional '$' and then digits up to the very end, so "12 "
// fails on its trailing blank. The value stays 0 unless the whole text reads.
bool NumberReads(std::string_view text, std::int32_t& value) {
    value = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == blank) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const bool hexadecimal = i < text.size() && text[i] == '$';
    if (hexadecimal) ++i;
    if (i == text.size()) return false;

    // Hexadecimal digits give the 32-bit pattern ("$FFFFFFFF" is -1); decimal ones a signed value.
    const int base = hexadecimal ? 16 : 10;
    // The negative limit is one higher, which lets "-2147483648" through while "2147483648" fails.
    const std::uint64_t limit = hexadecimal ? 0xFFFF'FFFFu : (negative ? 0x8000'0000u : 0x7FFF'FFFFu);
    std::uint64_t digits = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) return false;
        digits = digits * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        // Checked after each digit, so the 64-bit sum never gets far enough past the limit to
        // wrap, however long the text.
        if (digits > limit) return false;
    }
    std::uint32_t bits = static_cast<std::uint32_t>(digits);
    // Negated as unsigned, where wrapping is defined: 0x80000000 stays itself and becomes the
    // lowest 32-bit value.
    if (negative) bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
}

std::int32_t TextToNumber(std::string_view text) {
    std::int32_t value;
    // The answer can be ignored because value is set to 0 before anything is parsed.
    NumberReads(text, value);
    return value;
}

ShortText<255> NumberToText(std::uint32_t value) {
    // Ten digits hold the largest value, 4294967295; to_chars adds no NUL, so the length comes
    // from result.ptr.
    char digits[10];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return ShortText<255>(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

ShortText<255> ToUpper(std::string_view text) {
    ShortText<255> upper;
    for (char c : text) upper.push_back(AsciiUpper(c));
    return upper;
}

void SplitName(std::string_view text, ShortText<30>& first, ShortText<30>& last) {
    SplitAtSeparator(text, first, last, false);
}

void SplitName(std::string_view text, ShortText<31>& first, ShortText<31>& last) {
    SplitAtSeparator(text, first, last, false);
}

void SplitFieldName(std::string_view field, ShortText<30>& first, ShortText<30>& last) {
    SplitAtSeparator(field, first, last, true);
}
