#include "dropfiles/drop_file.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "config/command_line.h"
#include "config/control_file.h"
#include "dropfiles/readers.h"
#include "platform/dos/ascii_case.h"
#include "platform/dos/control_codes.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/program_status.h"
#include "platform/dos/table_checks.h"
#include "runtime/door_state.h"
#include "runtime/printable_text.h"

namespace {
constexpr int noByte = -1;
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
static_assert(KeysUnique(dropFileReaders, ReaderBoard), "one reader for each board type");
static_assert(std::ranges::all_of(boardTypes, [](BoardType b) {
                  return (b == boardSysop) != SomeRowGives(dropFileReaders, ReaderBoard, b);
              }), "every board type but SYSOP has a reader");

int NextByte(TextFile& file) {
    if (file.lookahead != noByte) {
        const int c = file.lookahead;
        file.lookahead = noByte;
        return c;
    }
    return DosReadByte(file.file);
}

int DigitValue(char c, int base) {
    int value = 99;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    return value < base ? value : -1;
}

DropFileFindings findings;

// The reader's file by its name: the detail of a failure names the host path that was tried.
std::string DropFileHostPath(std::string_view fileName) {
    return HostFullPathForDosName(door.dropFilePath + fileName);
}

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
// Node 0 (/N0, TOLVANE_NODE=auto) is the lowest free one; where none is to be had, node 1.
void TakeFreeNode() {
    const int node = ClaimFreeNode();
    door.nodeNumber = static_cast<std::uint8_t>(node >= 1 && node <= highestNode ? node : 1);
}
}  // namespace

void ReadDropFile(LocalName localName) {
    findings = DropFileFindings{};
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
    if (door.nodeNumber == 0) TakeFreeNode();
    door.userAnsi = door.graphicsMode >= graphicsAnsiColour;
    // Signed against unsigned on 32 bits: a negative count of minutes is never raised to the cap.
    if (std::int32_t{door.minutesAllowed} > std::int32_t{door.maxTime})
        door.minutesAllowed = static_cast<std::int16_t>(door.maxTime);
}

bool OpenTextFile(TextFile& file, std::string_view dosName) {
    CloseTextFile(file);
    return DosOpenRead(file.file, dosName);
}

void CloseTextFile(TextFile& file) {
    DosClose(file.file);
    file.lookahead = noByte;
    file.ended = false;
    file.linesRead = 0;
    file.lastLineMissing = false;
    file.lineEndsSeen = 0;
}

bool TextFileEnded(TextFile& file) {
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
    return line;
}

ShortText<255> ReadTextLine(TextFile& file, std::string_view fields) {
    const ShortText<255> line = ReadTextLine(file);
    findings.lineEnds |= file.lineEndsSeen;
    findings.sources.push_back({std::string(fields), "line " + std::to_string(file.linesRead),
                                file.lastLineMissing ? "(past the end of the file)" : "\"" + Printable(line) + "\""});
    return line;
}

void NoteRecordField(std::string_view fields, std::size_t offset, std::string_view bytes) {
    findings.sources.push_back({std::string(fields), "offset " + std::to_string(offset), "\"" + Printable(bytes) + "\""});
}

void OpenDropFile(TextFile& file, std::string_view fileName, std::string_view failure) {
    findings.hostPath = DropFileHostPath(fileName);
    if (!OpenTextFile(file, door.dropFilePath + fileName)) AbortWithError(failure, "Could not open " + findings.hostPath);
}

void OpenDropFile(DosFile& file, std::string_view fileName, std::string_view failure) {
    findings.hostPath = DropFileHostPath(fileName);
    if (!DosOpenRead(file, door.dropFilePath + fileName)) AbortWithError(failure, "Could not open " + findings.hostPath);
}

const DropFileFindings& LastDropFile() { return findings; }

void SkipTextLines(TextFile& file, int count) {
    for (int i = 0; i < count; ++i) ReadTextLine(file);
}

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
    const std::uint64_t limit = hexadecimal ? 0xFFFF'FFFFu : (negative ? 0x8000'0000u : 0x7FFF'FFFFu);
    std::uint64_t digits = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], base);
        if (digit < 0) return false;
        digits = digits * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (digits > limit) return false;
    }
    std::uint32_t bits = static_cast<std::uint32_t>(digits);
    if (negative) bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
}

std::int32_t TextToNumber(std::string_view text) {
    std::int32_t value;
    NumberReads(text, value);
    return value;
}

ShortText<255> NumberToText(std::uint32_t value) {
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

std::string_view CharacterAt(std::string_view line, std::size_t position) {
    if (position < 1 || position > line.size()) return {};
    return line.substr(position - 1, 1);
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == blank) text.remove_suffix(1);
    return text;
}

void TakeBoardNode(std::string_view text) {
    const std::int32_t node = TextToNumber(text);
    if (!NodeSwitch() && node >= 1 && node <= highestNode) door.nodeNumber = static_cast<std::uint8_t>(node);
}

void AbortWithError(std::string_view message, std::string_view detail) {
    ConfigError(message, detail);
    EndProgram(0);
}
