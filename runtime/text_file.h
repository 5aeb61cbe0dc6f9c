#pragma once
// DOS text files read line by line, and the text routines every reader of the door's files uses
// (numbers, upper case, names).
#include <cstdint>
#include <string_view>

#include "platform/base/short_text.h"
#include "platform/dos/dos_files.h"

// The line ends a text file was found to use, as a set of bits.
namespace lineEnd {
inline constexpr std::uint8_t crLf = 0x01;      // DOS
inline constexpr std::uint8_t cr = 0x02;        // a carriage return alone
inline constexpr std::uint8_t lineFeed = 0x04;  // a line feed alone: saved on Linux
}  // namespace lineEnd

// A text file read line by line. A line ends at CR LF, at CR alone or at LF alone, so a file
// saved on Linux reads as the DOS one does. The line end needs one byte of look-ahead (a line
// feed directly behind a carriage return belongs to it), which the file keeps here.
struct TextFile {
    DosFile file;
    int lookahead = -1;  // a byte read but not yet used, or -1
    bool ended = false;  // the physical end or a Ctrl-Z was reached
    int linesRead = 0;   // the number of the line read last, from 1
    bool lastLineMissing = false;   // the line read last lay past the end of the file
    std::uint8_t lineEndsSeen = 0;  // lineEnd bits
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile() { DosClose(file); }
};
bool OpenTextFile(TextFile& file, std::string_view dosName);
void CloseTextFile(TextFile& file);
bool TextFileEnded(TextFile& file);  // no line is left to read

ShortText<255> ReadTextLine(TextFile& file);
void SkipTextLines(TextFile& file, int count);
std::int32_t TextToNumber(std::string_view text);
// The number rule, answering whether the text reads as a number at all (value 0 when not).
bool NumberReads(std::string_view text, std::int32_t& value);
ShortText<255> NumberToText(std::uint32_t value);
ShortText<255> ToUpper(std::string_view text);
void SplitName(std::string_view text, ShortText<30>& first, ShortText<30>& last);
void SplitName(std::string_view text, ShortText<31>& first, ShortText<31>& last);
// The name split of a fixed-width name field: a blank or a NUL marks the first separator.
void SplitFieldName(std::string_view field, ShortText<30>& first, ShortText<30>& last);
