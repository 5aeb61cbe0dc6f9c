#pragma once
// Choosing and running the drop-file reader for the board type, and the routines the readers share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"
#include "runtime/short_text.h"

// The board type's drop file into DoorState. The local logon asks for the caller's name at the
// console only with LocalName::asked.
enum class LocalName : bool { notAsked, asked };
void ReadDropFile(LocalName localName = LocalName::asked);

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
// A drop file's line for the named fields (blank-separated DoorState names), noted for the
// set-up check.
ShortText<255> ReadTextLine(TextFile& file, std::string_view fields);
void SkipTextLines(TextFile& file, int count);
std::int32_t TextToNumber(std::string_view text);
// The number rule, answering whether the text reads as a number at all (value 0 when not).
bool NumberReads(std::string_view text, std::int32_t& value);
ShortText<255> NumberToText(std::uint32_t value);
ShortText<255> ToUpper(std::string_view text);
void SplitName(std::string_view text, ShortText<30>& first, ShortText<30>& last);
void SplitName(std::string_view text, ShortText<31>& first, ShortText<31>& last);
// The report, then the detail on a line of its own when given, and the end of the program.
[[noreturn]] void AbortWithError(std::string_view message, std::string_view detail = {});

// Opens the reader's drop file, dropFilePath + fileName, or ends the program with the reader's
// failure message and the host path that was tried.
void OpenDropFile(TextFile& file, std::string_view fileName, std::string_view failure);
void OpenDropFile(DosFile& file, std::string_view fileName, std::string_view failure);

// Where each field of the drop file came from, for the set-up check: "line 5" and the line's
// text, or a record's "offset 84" and the field's bytes.
struct DropFileSource {
    std::string fields;
    std::string where;
    std::string text;
};
void NoteRecordField(std::string_view fields, std::size_t offset, std::string_view bytes);
struct DropFileFindings {
    std::string hostPath;  // empty when no file was read
    std::uint8_t lineEnds = 0;
    std::vector<DropFileSource> sources;
};
const DropFileFindings& LastDropFile();
// The node the board wrote into its drop file, unless /N gave one; a number that is no node
// (0, negative, above 255, not a number) leaves the node as it was.
void TakeBoardNode(std::string_view text);

// The name split of a fixed-width name field: a blank or a NUL marks the first separator.
void SplitFieldName(std::string_view field, ShortText<30>& first, ShortText<30>& last);
// The 1-based character of a line as a text of its own; empty when the line is shorter.
std::string_view CharacterAt(std::string_view line, std::size_t position);
std::string_view WithoutTrailingBlanks(std::string_view text);
