/*
 * Decodes the 128-byte PCBOARD.SYS record in its two layouts and fills door with the caller's
 * name, speed, graphics mode and time left. Both readers load the record through ReadRecord and
 * pick fields at fixed offsets with Field, which also notes the bytes for the set-up check. The
 * older layout keeps its times as floating-point seconds, which MbfToReal and PcbMinutesLeft turn
 * into minutes, while the newer one holds a plain 16-bit count.
 */
#include <array>
#include <cmath>
#include <string>

#include "dropfiles/drop_file.h"
#include "dropfiles/readers.h"
#include "platform/base/table_checks.h"
#include "runtime/door_state.h"

namespace {
constexpr std::size_t recordSize = 128;
using Record = std::array<std::uint8_t, recordSize>;

// The older layout, board type 4.
namespace pcb12 {
constexpr std::size_t speedFirst = 10;
constexpr std::size_t speedSecond = 11;
constexpr std::size_t name = 14;
constexpr std::size_t nameSize = 25;
constexpr std::size_t graphics = 57;
constexpr std::size_t secondsA = 72;
constexpr std::size_t secondsC = 76;
constexpr std::size_t secondsB = 80;
constexpr std::uint8_t plainText = '0';
constexpr std::uint8_t console = 'L';
constexpr std::uint8_t anySecond = 0;
}  // namespace pcb12

// The newer layout, board types 10 and 6.
namespace pcb14 {
constexpr std::size_t graphics = 11;
constexpr std::size_t speed = 13;
constexpr std::size_t speedSize = 5;
constexpr std::size_t connection = 18;
constexpr std::size_t connectionSize = 5;
constexpr std::size_t firstName = 25;
constexpr std::size_t firstNameSize = 15;
constexpr std::size_t fullName = 84;
constexpr std::size_t fullNameSize = 25;
constexpr std::size_t minutesLeft = 109;
constexpr std::size_t port = 125;
constexpr std::size_t flags = 127;
constexpr std::uint8_t ripFlag = 0x02;
constexpr std::uint8_t colour = 'Y';
constexpr std::uint16_t securityLevel = 50;
}  // namespace pcb14

struct SpeedCharacters {
    std::uint8_t first;
    std::uint8_t second;  // anySecond: not looked at
    std::int32_t bitsPerSecond;
};
// '1' begins both 1200 and 19200, so those two rows need the second character as well; that is
// also why the check below compares speeds and not first characters.
constexpr auto pcb12Speeds = std::to_array<SpeedCharacters>({
    {'1', '2', 1200},
    {'2', pcb12::anySecond, 2400},
    {'4', pcb12::anySecond, 4800},
    {'9', pcb12::anySecond, 9600},
    {'1', '9', 19200},
});
static_assert(KeysUnique(pcb12Speeds, [](const SpeedCharacters& s) { return s.bitsPerSecond; }), "each speed once");
constexpr std::int32_t pcb12DefaultSpeed = 300;

constexpr std::string_view recordTooShort = "PCBOARD.SYS is shorter than its 128-byte record";

// The file's first record, or the end of the program when it cannot be had.
Record ReadRecord(std::string_view fileName, std::string_view openFailure) {
    DosFile file;
    OpenDropFile(file, fileName, openFailure);
    Record record{};
    const std::size_t got = DosRead(file, record.data(), record.size());
    DosClose(file);
    // A short file ends the program here, so the readers can use their fixed offsets without
    // further length checks.
    if (got < record.size())
        AbortWithError(recordTooShort, LastDropFile().hostPath + " holds " + std::to_string(got) + " bytes");
    return record;
}

// The bytes of the record that give the named fields.
std::string_view Field(const Record& record, std::size_t offset, std::size_t size, std::string_view fields) {
    // The view points into the caller's record, which must stay alive as long as the field is
    // used.
    const std::string_view bytes(reinterpret_cast<const char*>(record.data()) + offset, size);
    NoteRecordField(fields, offset, bytes);
    return bytes;
}
std::uint8_t FieldByte(const Record& record, std::size_t offset, std::string_view fields) {
    return static_cast<std::uint8_t>(Field(record, offset, 1, fields)[0]);
}

bool IsBlankOrNul(char c) { return c == ' ' || c == '\0'; }
}  // namespace

// Byte 3 is the exponent, biased by 129; the top bit of byte 2 is the sign, and the other 23 bits
// are the fraction behind an implied 1. Bytes 00 00 70 8C give 1.875 times 2 to the power 140 -
// 129 = 11, which is 3840. Any fraction left over is cut off towards zero.
double MbfToReal(const std::uint8_t bytes[4]) {
    const int exponent = bytes[3];
    // Exponent 0 means zero whatever the other bytes hold; without this test they would give a
    // tiny non-zero number.
    if (exponent == 0) return 0.0;
    const bool negative = (bytes[2] & 0x80) != 0;
    const std::uint32_t mantissa = (std::uint32_t{bytes[2] & 0x7Fu} << 16) | (std::uint32_t{bytes[1]} << 8) | bytes[0];
    const double magnitude = std::ldexp(1.0 + mantissa / 8388608.0, exponent - 129);
    return std::trunc(negative ? -magnitude : magnitude);
}

// The span from A to B is taken off C: with A = 1000, B = 1600 and C = 3600, 3000 seconds remain,
// which is 50 minutes.
std::uint8_t PcbMinutesLeft(const std::uint8_t record[128]) {
    const double a = MbfToReal(record + pcb12::secondsA);
    const double c = MbfToReal(record + pcb12::secondsC);
    const double b = MbfToReal(record + pcb12::secondsB);
    const double seconds = c - (b - a);
    const double minutes = std::round(seconds / 60.0);  // halves away from zero
    // Time already used up is no time left, not a count wrapped round to a large byte.
    if (minutes <= 0.0) return 0;
    // Capped before the cast, because converting a double that does not fit the byte is undefined.
    if (minutes >= 255.0) return 255;
    return static_cast<std::uint8_t>(minutes);
}

// Both loops stop at one character, so a field of nothing but blanks comes out as a single blank
// and not as empty text.
ShortText<255> TrimName(std::string_view text) {
    while (text.size() > 1 && IsBlankOrNul(text.front())) text.remove_prefix(1);
    while (text.size() > 1 && IsBlankOrNul(text.back())) text.remove_suffix(1);
    return ShortText<255>(text);
}

void ReadPcboardSys12() {
    door.securityLevel = 0;
    door.localMode = false;
    const Record record = ReadRecord("PCBOARD.SYS", "Can't read system file PCBOARD.SYS");

    SplitFieldName(Field(record, pcb12::name, pcb12::nameSize, "userFirstName userLastName"), door.userFirstName, door.userLastName);

    const std::uint8_t first = FieldByte(record, pcb12::speedFirst, "baudRate localMode");
    const std::uint8_t second = FieldByte(record, pcb12::speedSecond, "baudRate");
    // Stands when no row matches. The console's 'L' matches none either, so a local caller keeps
    // 300 here along with localMode.
    door.baudRate = pcb12DefaultSpeed;
    for (const SpeedCharacters& speed : pcb12Speeds)
        if (speed.first == first && (speed.second == pcb12::anySecond || speed.second == second))
            door.baudRate = speed.bitsPerSecond;
    if (first == pcb12::console) door.localMode = true;

    door.graphicsMode = FieldByte(record, pcb12::graphics, "graphicsMode") == pcb12::plainText ? graphicsPlainText : graphicsAnsiColour;
    // Notes 80 + 4 - 72 = 12 bytes, all three numbers at once; the next statement decodes them
    // from the record itself.
    Field(record, pcb12::secondsA, pcb12::secondsB + 4 - pcb12::secondsA, "minutesAllowed");
    door.minutesAllowed = PcbMinutesLeft(record.data());
    door.userFirstName = ToUpper(door.userFirstName);
    door.userLastName = ToUpper(door.userLastName);
}

void ReadPcboardSys() {
    const Record record = ReadRecord("PCBoard.Sys", "... Unable to open pcboard.sys file...");

    const std::string_view full = Field(record, pcb14::fullName, pcb14::fullNameSize, "userLastName");
    ShortText<30> first = Field(record, pcb14::firstName, pcb14::firstNameSize, "userFirstName");
    // The last name is all that follows the first blank, so "MARY ANN LEE" gives "ANN LEE"; the
    // padding behind it goes in TrimName below.
    const std::size_t blankAt = full.find(' ');
    ShortText<30> last = blankAt == std::string_view::npos ? full : full.substr(blankAt + 1);

    std::int32_t port = TextToNumber(Field(record, pcb14::port, 1, "comPort localMode"));
    std::uint16_t speed = static_cast<std::uint16_t>(
        TextToNumber(WithoutTrailingBlanks(Field(record, pcb14::speed, pcb14::speedSize, "baudRate localMode"))));
    if (Field(record, pcb14::connection, pcb14::connectionSize, "baudRate localMode") == "Local") speed = 0;
    // No speed means no port either. The reverse does not hold: port 0 with speed 2400 keeps the
    // speed, yet still counts as local at the end.
    if (speed == 0) port = 0;

    // "N", "7" and any byte the layout does not know give plain text.
    std::uint8_t graphics = FieldByte(record, pcb14::graphics, "graphicsMode") == pcb14::colour ? 2 : 0;
    // Board type 10 shares this layout, but the flag is looked at only for boardPcb15, where it
    // overrides the colour byte.
    if (door.boardType == boardPcb15 && (FieldByte(record, pcb14::flags, "graphicsMode") & pcb14::ripFlag) != 0)
        graphics = 4;

    door.userFirstName = ToUpper(TrimName(first));
    door.userLastName = ToUpper(TrimName(last));
    door.comPort = static_cast<std::uint8_t>(port);
    door.baudRate = speed;
    // 0, 2 and 4 become modes 1, 3 and 5.
    door.graphicsMode = static_cast<std::uint8_t>(graphics + 1);
    Field(record, pcb14::minutesLeft, 2, "minutesAllowed");
    // The low byte comes first: 2C 01 is 44 + 256 = 300 minutes.
    door.minutesAllowed =
        static_cast<std::int16_t>(record[pcb14::minutesLeft] | (record[pcb14::minutesLeft + 1] << 8));
    door.securityLevel = pcb14::securityLevel;
    door.localMode = door.baudRate == 0 || door.comPort == 0;
}
