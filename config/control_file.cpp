#include "config/control_file.h"

#include <array>
#include <string>

#include "config/command_line.h"
#include "dropfiles/drop_file.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"

namespace {
constexpr std::string_view fallbackFileName = "quil.ctl";
constexpr std::size_t pieceCapacity = 80;
constexpr char space = ' ';
constexpr char commentMark = ';';
constexpr std::uint16_t errorPauseMs = 2000;
constexpr std::string_view bells = "\a\a";

using Piece = ShortText<pieceCapacity>;

// The four pieces taken from a control-file line; only a space separates words.
struct ControlLine {
    Piece keyword;    // first word, upper case
    Piece valueWord;  // second word, upper case
    Piece thirdWord;  // third word, upper case (PORT1..PORT4)
    Piece valueText;  // after the first word, outer spaces removed, case kept
};

std::string_view NextWord(std::string_view& rest) {
    while (!rest.empty() && rest.front() == space) rest.remove_prefix(1);
    const std::size_t end = rest.find(space);
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(word.size());
    return word;
}

std::string_view WithoutOuterSpaces(std::string_view text) {
    while (!text.empty() && text.front() == space) text.remove_prefix(1);
    while (!text.empty() && text.back() == space) text.remove_suffix(1);
    return text;
}

bool IsComment(std::string_view line) {
    return (line.size() >= 1 && line[0] == commentMark) || (line.size() >= 2 && line[1] == commentMark);
}

ControlLine SplitLine(std::string_view line) {
    ControlLine pieces;
    std::string_view rest = line;
    pieces.keyword = ToUpper(NextWord(rest));
    pieces.valueText = WithoutOuterSpaces(rest);
    pieces.valueWord = ToUpper(NextWord(rest));
    pieces.thirdWord = ToUpper(NextWord(rest));
    return pieces;
}

struct BoardWord {
    std::string_view word;
    std::uint8_t code;
};
constexpr std::array<BoardWord, 15> boardWords = {{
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
}};
static_assert(boardWords.size() == 15);

// What a keyword's effect answers; an invalid parameter ends the door.
constexpr bool valid = true;

// The value word as a number; a byte field keeps its low 8 bits, a 16-bit field its low 16.
std::int32_t Number(const ControlLine& line) { return TextToNumber(line.valueWord); }
std::uint8_t ByteNumber(const ControlLine& line) { return static_cast<std::uint8_t>(Number(line)); }
std::uint16_t WordNumber(const ControlLine& line) { return static_cast<std::uint16_t>(Number(line)); }

// A port line gives the address in hexadecimal without its "$", then the IRQ.
template <std::size_t entry>
bool ApplyPort(const ControlLine& line) {
    door.portAddresses[entry] = static_cast<std::uint16_t>(TextToNumber("$" + line.valueWord));
    door.portIrqs[entry] = static_cast<std::uint8_t>(TextToNumber(line.thirdWord));
    return valid;
}

bool ApplyBoardType(const ControlLine& line) {
    for (const BoardWord& board : boardWords)
        if (line.valueWord == board.word) {
            door.boardType = board.code;
            return valid;
        }
    return !valid;
}

bool ApplyStatus(const ControlLine& line) {
    if (line.valueWord == "ON")
        door.statusLineEnabled = true;
    else if (line.valueWord == "OFF")
        door.statusLineEnabled = false;
    else
        return !valid;
    return valid;
}

struct Keyword {
    std::string_view keyword;
    bool (*apply)(const ControlLine& line);
};
constexpr std::array<Keyword, 19> keywords = {{
    {"COLOR", [](const ControlLine&) { door.localColor = true; return valid; }},
    {"MONO", [](const ControlLine&) { door.localColor = false; return valid; }},
    {"SYSOPFIRST", [](const ControlLine& line) { door.sysopFirstName = line.valueText; return valid; }},
    {"SYSOPLAST", [](const ControlLine& line) { door.sysopLastName = line.valueText; return valid; }},
    {"BBSNAME", [](const ControlLine& line) { door.bbsName = line.valueText; return valid; }},
    {"PAUSECODE", [](const ControlLine& line) { door.pauseCode = line.valueText; return valid; }},
    {"BBSTYPE", ApplyBoardType},
    {"STATUS", ApplyStatus},
    {"MAXTIME", [](const ControlLine& line) { door.maxTime = WordNumber(line); return valid; }},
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
}};
static_assert(keywords.size() == 19);

void SetDefaults() {
    door.maxTime = 999;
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
    return true;
}
}  // namespace

void ConfigError(std::string_view message) {
    StandardWrite(bells);
    StandardWrite("ERROR: ");
    StandardWriteLine(message);
    StandardWrite(bells);
    DelayMs(errorPauseMs);
}

void ReadControlFile(std::string_view fileName) {
    SetDefaults();
    TextFile file;
    if (!OpenTextFile(file, fileName) && !OpenTextFile(file, fallbackFileName)) {
        ConfigError("Configuration file, " + std::string(fileName) + ", is missing!");
        EndProgram(missingControlFileExitCode);
    }
    while (!TextFileEnded(file)) {
        if (!ApplyLine(ReadTextLine(file))) {
            CloseTextFile(file);
            ConfigError("Invalid parameter");
            EndProgram(0);
        }
    }
    CloseTextFile(file);

    ApplyCommandLine();
    if (LocalSwitch()) door.boardType = boardLocal;
}
