#pragma once
// Choosing and running the drop-file reader for the board type, and the routines the readers share.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos/dos_files.h"
#include "runtime/short_text.h"

void ReadDropFile();

// A text file read line by line with DOS line ends. The line end needs one byte of look-ahead
// (a line feed directly behind a carriage return belongs to it), which the file keeps here.
struct TextFile {
    DosFile file;
    int lookahead = -1;  // a byte read but not yet used, or -1
    bool ended = false;  // the physical end or a Ctrl-Z was reached
    bool lineFeedEnds = false;  // a line feed alone ends a line too (drop files boards write on Linux)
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
ShortText<255> NumberToText(std::uint32_t value);
ShortText<255> ToUpper(std::string_view text);
void SplitName(std::string_view text, ShortText<30>& first, ShortText<30>& last);
void SplitName(std::string_view text, ShortText<31>& first, ShortText<31>& last);
[[noreturn]] void AbortWithError(std::string_view message);
// The node the board wrote into its drop file, unless /N gave one; a number that is no node
// (0, negative, above 255, not a number) leaves the node as it was.
void TakeBoardNode(std::string_view text);

// The name split of a fixed-width name field: a blank or a NUL marks the first separator.
void SplitFieldName(std::string_view field, ShortText<30>& first, ShortText<30>& last);
// The 1-based character of a line as a text of its own; empty when the line is shorter.
std::string_view CharacterAt(std::string_view line, std::size_t position);
std::string_view WithoutTrailingBlanks(std::string_view text);
