/*
 * Runs the reader that matches door.boardType, then brings the door fields into a common form:
 * upper-case names, a node from 1 to 255 and minutes no higher than maxTime. The readers call back
 * into the helpers here to open their file and to read lines or note record bytes, and those
 * helpers log what they did in the single findings object. ReadDropFile clears that object first,
 * so LastDropFile describes just the latest run.
 */
#include "dropfiles/drop_file.h"

#include <algorithm>
#include <array>

#include "config/command_line.h"
#include "dropfiles/readers.h"
#include "platform/base/host_text.h"
#include "platform/base/table_checks.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/program_status.h"
#include "runtime/door_state.h"

namespace {
constexpr char blank = ' ';
constexpr std::int32_t highestNode = 255;  // a node is a byte

struct DropFileReader {
    BoardType boardType;
    void (*read)();
};

// Board type 2 (SYSOP) and codes not listed read nothing.
constexpr auto dropFileReaders = std::to_array<DropFileReader>({
    {boardLocal, LocalLogon},
    {boardPcb12, ReadPcboardSys12},
    {boardWwiv, ReadChainTxt},
    {boardPcb15, ReadPcboardSys},
    {boardQuick, ReadDorinfo},
    {boardPhoenix, ReadInfoBbs},
    {boardCallinfo, ReadCallinfoBbs},
    {boardPcb14, ReadPcboardSys},
    {boardDoorSys, ReadDoorSys},
    {boardSpitfire, ReadSfdoorsDat},
    {boardTwoAm, ReadJumperDat},
    {boardDoor32, ReadDoor32Sys},
});
constexpr auto ReaderBoard = [](const DropFileReader& r) { return r.boardType; };
// The dispatch loop stops at the first matching row, so a second row for the same type would never
// run.
static_assert(KeysUnique(dropFileReaders, ReaderBoard), "one reader for each board type");
// The != acts as an exclusive or: SYSOP must have no row and every other type must have one, or
// the build stops.
static_assert(std::ranges::all_of(boardTypes, [](BoardType b) {
                  return (b == boardSysop) != SomeRowGives(dropFileReaders, ReaderBoard, b);
              }), "every board type but SYSOP has a reader");

DropFileFindings findings;

// The reader's file by its name: the detail of a failure names the host path that was tried.
std::string DropFileHostPath(std::string_view fileName) {
    return HostFullPathForDosName(door.dropFilePath + fileName);
}

// Node 0 (/N0, TOLVANE_NODE=auto) is the lowest free one; where none is to be had, node 1.
void TakeFreeNode() {
    const int node = ClaimFreeNode();
    // The range is tested before the cast, since 256 would narrow to 0, the value that means no
    // node yet.
    door.nodeNumber = static_cast<std::uint8_t>(node >= 1 && node <= highestNode ? node : 1);
}
}  // namespace

void ReadDropFile(LocalName localName) {
    findings = DropFileFindings{};
    // Cleared before the reader runs, because LocalLogon and a board type without a reader set no
    // speed.
    door.baudRate = 0;
    if (door.boardType == boardLocal && localName == LocalName::notAsked)
        TakeLocalLogonSetUp();
    else
        for (const DropFileReader& reader : dropFileReaders)
            if (reader.boardType == door.boardType) {
                reader.read();
                break;
            }
    door.userFirstName = ToUpper(door.userFirstName);
    door.userLastName = ToUpper(door.userLastName);
    // This comes after the reader, which may have supplied a node; a free one is claimed only if
    // the number is still 0.
    if (door.nodeNumber == 0) TakeFreeNode();
    door.userAnsi = door.graphicsMode >= graphicsAnsiColour;
    // Signed against unsigned on 32 bits: a negative count of minutes is never raised to the cap.
    if (std::int32_t{door.minutesAllowed} > std::int32_t{door.maxTime})
        door.minutesAllowed = static_cast<std::int16_t>(door.maxTime);
}

ShortText<255> ReadTextLine(TextFile& file, std::string_view fields) {
    const ShortText<255> line = ReadTextLine(file);
    findings.lineEnds |= file.lineEndsSeen;
    findings.sources.push_back({std::string(fields), "line " + std::to_string(file.linesRead),
                                file.lastLineMissing ? "(past the end of the file)" : "\"" + HostText(line) + "\""});
    return line;
}

void NoteRecordField(std::string_view fields, std::size_t offset, std::string_view bytes) {
    findings.sources.push_back({std::string(fields), "offset " + std::to_string(offset), "\"" + HostText(bytes) + "\""});
}

void OpenDropFile(TextFile& file, std::string_view fileName, std::string_view failure) {
    // Stored before the open is tried, because the failure text below quotes it.
    findings.hostPath = DropFileHostPath(fileName);
    if (!OpenTextFile(file, door.dropFilePath + fileName)) AbortWithError(failure, "Could not open " + findings.hostPath);
}

void OpenDropFile(DosFile& file, std::string_view fileName, std::string_view failure) {
    findings.hostPath = DropFileHostPath(fileName);
    if (!DosOpenRead(file, door.dropFilePath + fileName)) AbortWithError(failure, "Could not open " + findings.hostPath);
}

const DropFileFindings& LastDropFile() { return findings; }

std::string_view CharacterAt(std::string_view line, std::size_t position) {
    // Position 0 is refused first: position - 1 would wrap to a huge offset and substr would
    // throw.
    if (position < 1 || position > line.size()) return {};
    return line.substr(position - 1, 1);
}

// The result points into the caller's characters and must not outlive them.
std::string_view WithoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == blank) text.remove_suffix(1);
    return text;
}

void TakeBoardNode(std::string_view text) {
    const std::int32_t node = TextToNumber(text);
    // Tested as a 32-bit value; cast first, 257 would pass as node 1.
    if (!NodeSwitch() && node >= 1 && node <= highestNode) door.nodeNumber = static_cast<std::uint8_t>(node);
}
