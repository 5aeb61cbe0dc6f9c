#pragma once
// Choosing and running the drop-file reader for the board type, and the routines the readers share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/short_text.h"
#include "platform/dos/dos_files.h"
#include "runtime/setup_report.h"
#include "runtime/text_file.h"

// The board type's drop file into DoorState. The local logon asks for the caller's name at the
// console only with LocalName::asked.
enum class LocalName : bool { notAsked, asked };
void ReadDropFile(LocalName localName = LocalName::asked);

// A drop file's line for the named fields (blank-separated DoorState names), noted for the
// set-up check.
ShortText<255> ReadTextLine(TextFile& file, std::string_view fields);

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

// The 1-based character of a line as a text of its own; empty when the line is shorter.
std::string_view CharacterAt(std::string_view line, std::size_t position);
std::string_view WithoutTrailingBlanks(std::string_view text);
