#include "config/control_file.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "config/command_line.h"
#include "platform/base/control_codes.h"
#include "platform/base/table_checks.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_log.h"
#include "runtime/door_state.h"
#include "runtime/door_status.h"
#include "runtime/setup_report.h"
#include "runtime/text_file.h"

namespace {
constexpr std::string_view fallbackFileName = "quil.ctl";
constexpr std::size_t pieceCapacity = 80;
constexpr char space = ' ';
constexpr char commentMark = ';';

using Piece = ShortText<pieceCapacity>;

// The four pieces taken from a control-file line; blanks and tabs separate words.
struct ControlLine {
    Piece keyword;    // first word, upper case
    Piece valueWord;  // second word, upper case
    Piece thirdWord;  // third word, upper case (PORT1..PORT4)
    Piece valueText;  // after the first word, outer spaces removed, case kept
};

// A tab separates as a blank does: an editor's tab after a keyword must not become part of it.
bool IsBlank(char c) { return c == space || c == ascii::tab; }

std::string_view NextWord(std::string_view& rest) {
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

std::string_view WithoutOuterBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsComment(std::string_view line) {
    return (line.size() >= 1 && line[0] == commentMark) || (line.size() >= 2 && line[1] == commentMark);
}

ControlLine SplitLine(std::string_view line) {
    ControlLine pieces;
    std::string_view rest = line;
    pieces.keyword = ToUpper(NextWord(rest));
    pieces.valueText = WithoutOuterBlanks(rest);
    pieces.valueWord = ToUpper(NextWord(rest));
    pieces.thirdWord = ToUpper(NextWord(rest));
    return pieces;
}

struct BoardWord {
    std::string_view word;
    BoardType code;
};
constexpr auto boardWords = std::to_array<BoardWord>({
    {"LOCAL", boardLocal},
    {"SYSOP", boardSysop},
    {"PCB12", boardPcb12},
    {"WWIV", boardWwiv},
    {"PCB15", boardPcb15},
    {"QUICK", boardQuick},
    {"RBBS", boardQuick},
    {"PHOENIX", boardPhoenix},
    {"CALLINFO", boardCallinfo},
    {"PCB14", boardPcb14},
    {"WC30", boardDoorSys},
    {"DOORSYS", boardDoorSys},
    {"SPITFIRE", boardSpitfire},
    {"2AM", boardTwoAm},
    {"DOOR32", boardDoor32},
});
static_assert(KeysUnique(boardWords, [](const BoardWord& b) { return b.word; }), "each BBSTYPE word once");
static_assert(std::ranges::all_of(boardWords, [](const BoardWord& b) { return MatchableWord(b.word); }),
              "BBSTYPE words are matched upper case");
static_assert(std::ranges::all_of(boardWords, [](const BoardWord& b) {
                  return SomeRowGives(boardTypes, [](BoardType c) { return c; }, b.code);
              }), "each BBSTYPE word gives a known board type");
static_assert(std::ranges::all_of(boardTypes, [](BoardType c) {
                  return SomeRowGives(boardWords, [](const BoardWord& b) { return b.code; }, c);
              }), "each board type has a BBSTYPE word");

// What a keyword's effect answers; an invalid parameter ends the door.
constexpr bool valid = true;

// The file being read and the line the reader is at, for the reports.
struct ReadPosition {
    std::string fileName;
    int line = 0;
};
ReadPosition position;
ControlFileFindings findings;
bool warnedThisRead = false;

// A value the door reads anyway (as 0, or keeping the built-in entry): reported like a set-up
// error, but only the first of a read pauses, so a file full of them cannot hold the start up.
void Warn(std::string_view message) {
    if (warnedThisRead)
        ConfigReport(message);
    else
        ConfigError(message);
    warnedThisRead = true;
}

// "tolvane.ctl line 4 (MAXTIME 3O)": where a report's line stands.
std::string LineName(const ControlLine& line) {
    std::string name = position.fileName + " line " + std::to_string(position.line) + " (" + line.keyword.str();
    if (!line.valueText.empty()) name += " " + line.valueText.str();
    return name + ")";
}

// The value word as a number; one that does not read is 0, and the sysop is told.
std::int32_t Number(const ControlLine& line) {
    std::int32_t value;
    if (!NumberReads(line.valueWord, value))
        Warn(LineName(line) + ": \"" + line.valueWord.str() + "\" is not a number, read as 0");
    return value;
}
// A byte field keeps the low 8 bits, a 16-bit field the low 16.
std::uint8_t ByteNumber(const ControlLine& line) { return static_cast<std::uint8_t>(Number(line)); }
std::uint16_t WordNumber(const ControlLine& line) { return static_cast<std::uint16_t>(Number(line)); }

std::string Hex(unsigned value) {
    constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value != 0);
    return text;
}

// A port line gives the address in hexadecimal, with or without the "$" of the number rule, then
// the IRQ. A value that reads as 0 would leave the port without a card or an interrupt: the entry
// keeps what it had (the built-in one unless an earlier line set it), and the sysop is told.
template <std::size_t entry>
bool ApplyPort(const ControlLine& line) {
    const std::string addressWord = line.valueWord.view().starts_with('$') ? line.valueWord.str() : "$" + line.valueWord.str();
    std::int32_t address = 0, irq = 0;
    const bool addressReads = NumberReads(addressWord, address) && static_cast<std::uint16_t>(address) != 0;
    const bool irqReads = NumberReads(line.thirdWord, irq) && static_cast<std::uint8_t>(irq) != 0;
    if (addressReads) door.portAddresses[entry] = static_cast<std::uint16_t>(address);
    if (irqReads) door.portIrqs[entry] = static_cast<std::uint8_t>(irq);
    if (addressReads && irqReads) return valid;

    std::string problem = LineName(line) + ":";
    const std::string port = "COM" + std::to_string(entry + 1);
    if (!addressReads)
        problem += " the address \"" + line.valueWord.str() + "\" is no port address, " + port + " keeps " +
                   Hex(door.portAddresses[entry]) + ";";
    if (!irqReads)
        problem += " the IRQ \"" + line.thirdWord.str() + "\" is no IRQ, " + port + " keeps IRQ " +
                   std::to_string(door.portIrqs[entry]) + ";";
    problem.pop_back();
    Warn(problem);
    return valid;
}

// The detail of an "Invalid parameter" report, set by the keyword that found it.
std::string invalidDetail;

std::string BoardWordList() {
    std::string list;
    for (const BoardWord& board : boardWords) list += (list.empty() ? "" : ", ") + std::string(board.word);
    return list;
}

bool ApplyBoardType(const ControlLine& line) {
    for (const BoardWord& board : boardWords)
        if (line.valueWord == board.word) {
            door.boardType = board.code;
            return valid;
        }
    invalidDetail = LineName(line) + ": BBSTYPE wants one of " + BoardWordList();
    return !valid;
}

bool ApplyStatus(const ControlLine& line) {
    if (line.valueWord == "ON")
        door.statusLineEnabled = true;
    else if (line.valueWord == "OFF")
        door.statusLineEnabled = false;
    else {
        invalidDetail = LineName(line) + ": STATUS wants ON or OFF";
        return !valid;
    }
    return valid;
}

bool ApplyChatStyle(const ControlLine& line) {
    if (line.valueWord == "SHARED")
        door.chatStyle = chatShared;
    else if (line.valueWord == "LINES")
        door.chatStyle = chatLines;
    else {
        invalidDetail = LineName(line) + ": CHATSTYLE wants SHARED or LINES";
        return !valid;
    }
    return valid;
}

struct Keyword {
    std::string_view keyword;
    bool (*apply)(const ControlLine& line);
};
constexpr auto keywords = std::to_array<Keyword>({
    {"COLOR", [](const ControlLine&) { door.localColor = true; return valid; }},
    {"MONO", [](const ControlLine&) { door.localColor = false; return valid; }},
    {"SYSOPFIRST", [](const ControlLine& line) { door.sysopFirstName = line.valueText; return valid; }},
    {"SYSOPLAST", [](const ControlLine& line) { door.sysopLastName = line.valueText; return valid; }},
    {"BBSNAME", [](const ControlLine& line) { door.bbsName = line.valueText; return valid; }},
    {"PAUSECODE", [](const ControlLine& line) { door.pauseCode = line.valueText; return valid; }},
    {"BBSTYPE", ApplyBoardType},
    {"STATUS", ApplyStatus},
    {"CHATSTYLE", ApplyChatStyle},
    {"MAXTIME", [](const ControlLine& line) { door.maxTime = WordNumber(line); return valid; }},
    {"PAGEWAIT", [](const ControlLine& line) { door.pageWaitSeconds = WordNumber(line); return valid; }},
    {"FOSSIL", [](const ControlLine&) { door.useFossil = true; return valid; }},
    {"STATFORE", [](const ControlLine& line) { door.statusForeground = ByteNumber(line); return valid; }},
    {"STATBACK", [](const ControlLine& line) { door.statusBackground = ByteNumber(line); return valid; }},
    {"COLOR1", [](const ControlLine&) { door.color1 = true; return valid; }},
    {"COMPORT", [](const ControlLine& line) { door.comPort = ByteNumber(line); return valid; }},
    {"LOCKBAUD", [](const ControlLine& line) { door.lockedBaud = Number(line); return valid; }},
    {"PORT1", ApplyPort<0>},
    {"PORT2", ApplyPort<1>},
    {"PORT3", ApplyPort<2>},
    {"PORT4", ApplyPort<3>},
});
static_assert(KeysUnique(keywords, [](const Keyword& k) { return k.keyword; }), "each keyword once");
static_assert(std::ranges::all_of(keywords, [](const Keyword& k) { return MatchableWord(k.keyword); }),
              "keywords are matched upper case");

void SetDefaults() {
    door.maxTime = 999;
    door.pageWaitSeconds = 0;
    door.localColor = true;
    door.sysopFirstName = "OSKEL";
    door.sysopLastName = "VARNEK";
    door.bbsName = "The Velmora BBS";
    door.pauseCode = "@PAUSE@";
    door.boardType = boardLocal;
    door.comPort = 1;
    door.statusForeground = 7;
    door.statusBackground = 1;
    door.statusLineEnabled = true;
    door.color1 = false;
    door.useFossil = false;
    door.lockedBaud = 0;
}

// False when the line holds an invalid parameter.
bool ApplyLine(std::string_view text) {
    if (IsComment(text)) return true;
    const ControlLine line = SplitLine(text);
    if (line.keyword.empty()) return true;
    for (const Keyword& keyword : keywords)
        if (line.keyword == keyword.keyword) return keyword.apply(line);
    // Ignored, as the door always has; --check names it, since a typo changes what the door does.
    findings.unknownLines.push_back({position.line, line.keyword.str()});
    return true;
}

bool OpenControlFile(TextFile& file, std::string_view fileName) {
    if (!OpenTextFile(file, fileName)) return false;
    position.fileName = std::string(fileName);
    return true;
}
}  // namespace

std::string_view BoardTypeWord(std::uint8_t boardType) {
    std::string_view found = "unknown";
    for (const auto& word : boardWords)
        if (word.code == boardType) found = word.word;
    return found;
}

void ReadControlFile(std::string_view fileName) {
    SetDefaults();
    findings = ControlFileFindings{};
    warnedThisRead = false;
    TextFile file;
    if (!OpenControlFile(file, fileName) && !OpenControlFile(file, fallbackFileName)) {
        ConfigError("Configuration file, " + std::string(fileName) + ", is missing!",
                    "Looked for " + std::string(fileName) + " and " + std::string(fallbackFileName) + " in " +
                        HostFullPathForDosName("."));
        EndProgram(missingControlFileExitCode);
    }
    findings.fileName = HostFullPathForDosName(position.fileName);
    while (!TextFileEnded(file)) {
        const ShortText<255> line = ReadTextLine(file);
        position.line = file.linesRead;
        if (!ApplyLine(line)) {
            findings.lineEnds = file.lineEndsSeen;
            CloseTextFile(file);
            ConfigError("Invalid parameter", invalidDetail);
            EndProgram(0);
        }
    }
    findings.lineEnds = file.lineEndsSeen;
    CloseTextFile(file);

    ApplyCommandLine();
    if (LocalSwitch()) door.boardType = boardLocal;
}

const ControlFileFindings& LastControlFile() { return findings; }

std::string DescribeUnknownLine(const UnknownControlLine& unknown) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";  // an editor's UTF-8 signature
    const std::string where = "line " + std::to_string(unknown.line) + ": ";
    const std::string_view word = unknown.keyword;
    if (word.starts_with(byteOrderMark))
        return where + "a byte-order mark (EF BB BF) stands before \"" + std::string(word.substr(byteOrderMark.size())) +
               "\", so the line is ignored; save the file without it (plain ASCII)";
    return where + "\"" + std::string(word) + "\" is no keyword of this door; the line is ignored";
}

void ResetControlFile() {
    findings = ControlFileFindings{};
    ResetSetUpReports();
    position = ReadPosition{};
}
