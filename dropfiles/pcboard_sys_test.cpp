/*
 * Builds PCBOARD.SYS records in memory from offset and byte pairs, writes them to a test file,
 * runs the drop-file reader on them and checks what lands in the shared door. OlderRemote and
 * NewerRemote give a complete remote caller for the two layouts, and the table cases lay a few
 * changed fields over them with With. The door is global, so the loops that read several records
 * call ResetEverything before each one. The number and name helpers are also tested directly,
 * without a file.
 */
#include "config/control_file.h"
#include <cmath>

#include "dropfiles/readers.h"
#include "support/drop_file_test.h"

namespace {
// The two record layouts, offsets counted from 0.
namespace older {
constexpr std::size_t speed = 10;  // two characters
constexpr std::size_t name = 14;   // 25 characters
constexpr std::size_t graphics = 57;
// Declared in record order, where c comes before b; the sum under test is a + c - b.
constexpr std::size_t a = 72, c = 76, b = 80;  // MBF singles: seconds
}  // namespace older
namespace newer {
constexpr std::size_t graphics = 11;
constexpr std::size_t speed = 13;       // 5 characters
constexpr std::size_t connection = 18;  // 5 characters
constexpr std::size_t firstName = 25;   // 15 characters
constexpr std::size_t fullName = 84;    // 25 characters
constexpr std::size_t minutesLeft = 109;
constexpr std::size_t port = 125;
constexpr std::size_t flags = 127;
}  // namespace newer

struct Field {
    std::size_t offset;
    std::string bytes;
};
using Fields = std::vector<Field>;

// Fields are written in list order over NUL bytes, so a later field overwrites an earlier one at
// the same offset. Bytes that fall past the size are dropped, which lets a 127-byte record be made
// from the full field lists, losing just the flag byte at offset 127.
std::string Record(const Fields& fields, std::size_t size = 128) {
    std::string record(size, '\0');
    for (const Field& field : fields)
        for (std::size_t i = 0; i < field.bytes.size() && field.offset + i < size; ++i)
            record[field.offset + i] = field.bytes[i];
    return record;
}

// Also cuts text longer than the width, so a field cannot spill into its neighbour.
std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// Low byte first, as the record stores it: 1440 is 0x05A0 and becomes A0 05.
std::string Int16(int value) { return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)}; }

// Microsoft Binary Format single: exponent byte last, sign in the top bit of the third byte.
std::string Mbf(double value) {
    // Zero is marked by the exponent byte alone, and the formula below would give it 128 instead.
    if (value == 0) return std::string(4, '\0');
    int exponent = 0;
    // The fraction lies from 0.5 up to 1, while the format implies a leading 1, hence the doubling
    // and the - 1. For 60 it is 0.9375 with exponent 6: 2 * 0.9375 - 1 = 0.875, stored as
    // 0x700000, and the exponent byte is 6 + 128 = 0x86.
    const double fraction = std::frexp(std::fabs(value), &exponent);  // value = fraction * 2^exponent
    const auto mantissa = static_cast<std::uint32_t>(std::lround((2 * fraction - 1) * 8388608.0));
    const char sign = value < 0 ? '\x80' : '\0';
    return {static_cast<char>(mantissa & 0xFF), static_cast<char>((mantissa >> 8) & 0xFF),
            static_cast<char>(((mantissa >> 16) & 0x7F) | static_cast<unsigned char>(sign)),
            static_cast<char>(exponent + 128)};
}

// The times give 3600 + 0 - 900 = 2700 seconds, the 45 minutes that the first OlderLayout case
// expects.
Fields OlderRemote() {
    return {{older::speed, "19"}, {older::name, Padded("MARY ANN WHITFIELD", 25)}, {older::graphics, "1"},
            {older::a, Mbf(3600)}, {older::c, Mbf(0)},  {older::b, Mbf(900)}};
}

// The connection field must not read "Local", or the speed and port would be dropped. The flag
// byte is built with a count because a std::string made from the literal "\0" would be empty.
Fields NewerRemote() {
    return {{newer::graphics, "Y"},
            {newer::speed, "38400"},
            {newer::connection, "38400"},
            {newer::firstName, Padded("MARY", 15)},
            {newer::fullName, Padded("MARY ANN WHITFIELD", 25)},
            {newer::minutesLeft, Int16(45)},
            {newer::port, "2"},
            {newer::flags, std::string(1, '\0')}};
}

// Changes are appended, not swapped in; they win because Record writes them last. A change shorter
// than the base field leaves the rest of the old bytes standing.
Fields With(Fields fields, const Fields& changes) {
    fields.insert(fields.end(), changes.begin(), changes.end());
    return fields;
}

void ReadRecordAs(std::uint8_t boardType, const std::string& record, const char* fileName = "PCBOARD.SYS") {
    WriteTestFile(fileName, record);
    UseBoard(boardType);
    // A port neither layout's sample uses, so a test can tell whether the reader wrote one: it
    // stays 3 for the older layout and becomes 2 for the newer.
    door.comPort = 3;
    // A failed ASSERT here leaves just this helper; the calling test goes on to its own checks.
    ASSERT_EQ(ReadDropFileAsProgram(), 0);
}

using PcboardSysTest = DoorTest;

TEST_F(PcboardSysTest, MbfSingles) {
    // The strings are listed byte by byte so that NULs inside them survive. The last row is the
    // largest number the format holds: all mantissa bits set give 2 - 2^-23, and exponent 255 -
    // 129 = 126. Exponent byte 0x80 stands for 0.5, which is cut to 0.
    const struct {
        std::string bytes;
        double value;
    } cases[] = {
        {{'\0', '\0', '\0', '\x81'}, 1},     {{'\0', '\0', '\x70', '\x86'}, 60},
        {{'\0', '\0', '\xF0', '\x86'}, -60}, {{'\x12', '\x34', '\x56', '\0'}, 0},  // exponent 0 is 0
        {{'\0', '\0', '\x40', '\x81'}, 1},   {{'\0', '\0', '\xC0', '\x81'}, -1},   // 1.5 and -1.5 lose the fraction
        {{'\0', '\0', '\0', '\x80'}, 0},     {Mbf(36000), 36000},
        {{'\xFF', '\xFF', '\x7F', '\xFF'}, std::ldexp(2 - std::ldexp(1, -23), 126)},
    };
    for (const auto& c : cases) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        EXPECT_EQ(MbfToReal(bytes), c.value) << c.value;
    }
}

TEST_F(PcboardSysTest, MinutesLeftFromTheOlderRecord) {
    // Seconds are given in the order a, c, b. 90 / 60 = 1.5 rounds to 2, and 36000 / 60 = 600 is
    // held at 255. The huge values add up to about 3e30, far beyond a byte, and must be capped
    // before the conversion.
    const struct {
        const char* name;
        double a, c, b;
        std::uint8_t minutes;
    } cases[] = {
        {"an hour", 3600, 0, 0, 60},
        {"credit counts", 1800, 1800, 0, 60},
        {"used time counts against", 3600, 0, 900, 45},
        {"cut to 255", 36000, 0, 0, 255},
        {"90 s rounds up", 90, 0, 0, 2},
        {"30 s rounds away from zero", 30, 0, 0, 1},
        {"29 s", 29, 0, 0, 0},
        {"fractions dropped before the sum", 89.9, 0, 0, 1},
        {"used more than allowed is no time", 600, 0, 3600, 0},
        {"just under zero", 0, 0, 29, 0},
        {"huge values", 1e30, 1e30, -1e30, 255},
    };
    for (const auto& c : cases) {
        const std::string record = Record({{older::a, Mbf(c.a)}, {older::c, Mbf(c.c)}, {older::b, Mbf(c.b)}});
        EXPECT_EQ(PcbMinutesLeft(reinterpret_cast<const std::uint8_t*>(record.data())), c.minutes) << c.name;
    }
}

TEST_F(PcboardSysTest, TrimNameNeverLeavesLessThanOneCharacter) {
    // The length is passed because the literal begins with a NUL, which would otherwise end the
    // string at once.
    EXPECT_EQ(TrimName(std::string("\0  MARY \0 ", 10)), "MARY");
    EXPECT_EQ(TrimName("       "), " ");
    EXPECT_EQ(TrimName(std::string(3, '\0')), std::string(1, '\0'));
    EXPECT_EQ(TrimName("Q SMITH  "), "Q SMITH");
    EXPECT_EQ(TrimName(""), "");
}

TEST_F(PcboardSysTest, OlderLayout) {
    // The checks are lambdas without captures, so they fit a plain function pointer and read the
    // global door.
    const struct {
        const char* name;
        Fields changes;
        void (*check)();
    } cases[] = {
        {"remote caller", {},
         [] {
             EXPECT_EQ(door.userFirstName, "MARY");
             // The older layout's splitter drops the inner blanks of the last name; the newer one
             // keeps them.
             EXPECT_EQ(door.userLastName, "ANNWHITFIELD");
             EXPECT_EQ(door.baudRate, 19200);
             EXPECT_FALSE(door.localMode);
             // The sample's graphics byte is '1', and any byte but '0' gives colour.
             EXPECT_EQ(door.graphicsMode, 3);
             EXPECT_EQ(door.minutesAllowed, 45);
             EXPECT_EQ(door.securityLevel, 0);
             EXPECT_EQ(door.comPort, 3);  // the layout has no port: the control file's stays
         }},
        {"24", {{older::speed, "24"}}, [] { EXPECT_EQ(door.baudRate, 2400); }},
        {"12", {{older::speed, "12"}}, [] { EXPECT_EQ(door.baudRate, 1200); }},
        {"48", {{older::speed, "48"}}, [] { EXPECT_EQ(door.baudRate, 4800); }},
        {"96", {{older::speed, "96"}}, [] { EXPECT_EQ(door.baudRate, 9600); }},
        {"14 as in 14400", {{older::speed, "14"}}, [] { EXPECT_EQ(door.baudRate, 300); }},
        {"Lo", {{older::speed, "Lo"}}, [] { EXPECT_EQ(door.baudRate, 300); EXPECT_TRUE(door.localMode); }},
        {"blanks", {{older::speed, "  "}}, [] { EXPECT_EQ(door.baudRate, 300); EXPECT_FALSE(door.localMode); }},
        {"JOHN SMITH", {{older::name, Padded("JOHN SMITH", 25)}},
         [] { EXPECT_EQ(door.userFirstName, "JOHN"); EXPECT_EQ(door.userLastName, "SMITH"); }},
        {"JOHN Q SMITH", {{older::name, Padded("JOHN Q SMITH", 25)}},
         [] { EXPECT_EQ(door.userFirstName, "JOHN"); EXPECT_EQ(door.userLastName, "QSMITH"); }},
        {"leading NUL", {{older::name, Padded(std::string("\0john", 5), 25)}},
         [] { EXPECT_EQ(door.userFirstName, ""); EXPECT_EQ(door.userLastName, "JOHN"); }},
        {"NUL between", {{older::name, std::string("JOHN\0SMITH", 10) + std::string(15, '\0')}},
         [] { EXPECT_EQ(door.userFirstName, "JOHN"); EXPECT_EQ(door.userLastName, "SMITH"); }},
        {"graphics 0 is plain", {{older::graphics, "0"}}, [] { EXPECT_EQ(door.graphicsMode, 1); }},
        {"graphics blank is colour", {{older::graphics, " "}}, [] { EXPECT_EQ(door.graphicsMode, 3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        // Runs after the reset, so a value left by the previous case cannot satisfy this one.
        ReadRecordAs(boardPcb12, Record(With(OlderRemote(), c.changes)));
        c.check();
    }
}

TEST_F(PcboardSysTest, NewerLayout) {
    // The board type is part of each case because the flag byte counts for boardPcb15 alone.
    // "\xFD" sets every bit except 0x02, so it must change nothing. ReadPcboardSys stores 1440
    // minutes as they are; the cut to 999 comes from outside it.
    const struct {
        const char* name;
        std::uint8_t boardType;
        Fields changes;
        void (*check)();
    } cases[] = {
        {"remote caller", boardPcb15, {},
         [] {
             EXPECT_EQ(door.userFirstName, "MARY");
             EXPECT_EQ(door.userLastName, "ANN WHITFIELD");
             EXPECT_EQ(door.comPort, 2);
             EXPECT_EQ(door.baudRate, 38400);
             EXPECT_FALSE(door.localMode);
             EXPECT_EQ(door.graphicsMode, 3);
             EXPECT_EQ(door.minutesAllowed, 45);
             EXPECT_EQ(door.securityLevel, 50);
         }},
        {"2400 with a blank", boardPcb14, {{newer::speed, "2400 "}}, [] { EXPECT_EQ(door.baudRate, 2400); }},
        {"speed past 16 bits wraps", boardPcb14, {{newer::speed, "65537"}}, [] { EXPECT_EQ(door.baudRate, 1); }},
        {"Local at the console", boardPcb14, {{newer::connection, "Local"}},
         [] {
             // The speed field still says 38400; the word "Local" in the connection field
             // overrides it and takes the port with it.
             EXPECT_EQ(door.baudRate, 0);
             EXPECT_EQ(door.comPort, 0);
             EXPECT_TRUE(door.localMode);
         }},
        {"LOCAL is not Local", boardPcb14, {{newer::connection, "LOCAL"}}, [] { EXPECT_EQ(door.baudRate, 38400); }},
        {"no port with a speed", boardPcb14, {{newer::port, "0"}},
         [] {
             // Port 0 alone makes the caller local, yet the speed is kept.
             EXPECT_EQ(door.comPort, 0);
             EXPECT_EQ(door.baudRate, 38400);
             EXPECT_TRUE(door.localMode);
         }},
        {"port blank", boardPcb14, {{newer::port, " "}}, [] { EXPECT_TRUE(door.localMode); }},
        {"single name", boardPcb14, {{newer::firstName, Padded("MADONNA", 15)}, {newer::fullName, Padded("MADONNA", 25)}},
         [] {
             EXPECT_EQ(door.userFirstName, "MADONNA");
             // After the first blank of the padded name there are just blanks, and TrimName keeps
             // one of them.
             EXPECT_EQ(door.userLastName, " ");
         }},
        {"inner blank stays", boardPcb14, {{newer::fullName, Padded("John Q Smith", 25)}},
         [] { EXPECT_EQ(door.userLastName, "Q SMITH"); }},
        {"no blank at all", boardPcb14, {{newer::fullName, std::string(25, 'Z')}},
         [] { EXPECT_EQ(door.userLastName, std::string(25, 'Z')); }},
        {"N is plain", boardPcb14, {{newer::graphics, "N"}}, [] { EXPECT_EQ(door.graphicsMode, 1); }},
        {"7 is plain", boardPcb14, {{newer::graphics, "7"}}, [] { EXPECT_EQ(door.graphicsMode, 1); }},
        {"an unknown byte is plain", boardPcb14, {{newer::graphics, "y"}}, [] { EXPECT_EQ(door.graphicsMode, 1); }},
        {"RIP flag ignored for PCB14", boardPcb14, {{newer::flags, "\x02"}}, [] { EXPECT_EQ(door.graphicsMode, 3); }},
        {"RIP flag for PCB15", boardPcb15, {{newer::graphics, "N"}, {newer::flags, "\x02"}},
         [] { EXPECT_EQ(door.graphicsMode, 5); }},
        {"other flag bits are not RIP", boardPcb15, {{newer::flags, "\xFD"}}, [] { EXPECT_EQ(door.graphicsMode, 3); }},
        {"minutes are signed", boardPcb14, {{newer::minutesLeft, Int16(0xFFF6)}},
         [] { EXPECT_EQ(door.minutesAllowed, -10); }},
        {"minutes cut to MAXTIME", boardPcb14, {{newer::minutesLeft, Int16(1440)}},
         [] { EXPECT_EQ(door.minutesAllowed, 999); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEverything();
        ReadRecordAs(c.boardType, Record(With(NewerRemote(), c.changes)), "PCBoard.Sys");
        c.check();
    }
}

TEST_F(PcboardSysTest, OnlyTheFirstRecordCounts) {
    // The second record's 2400 would show in the speed if the reader went past 128 bytes.
    ReadRecordAs(boardPcb14, Record(NewerRemote()) + Record({{newer::speed, "2400 "}}));
    EXPECT_EQ(door.baudRate, 38400);
}

// A record that stops short cannot be read at all: the door says so and ends.
TEST_F(PcboardSysTest, ShortRecordEndsTheDoorWithAReport) {
    for (const std::uint8_t boardType : {boardPcb12, boardPcb14, boardPcb15}) {
        SCOPED_TRACE(int{boardType});
        ResetEverything();
        // One byte short of a record. The lower-case file name is found although the readers ask
        // for other spellings, and the report shows it as it is on disk.
        WriteTestFile("pcboard.sys", Record(boardType == boardPcb12 ? OlderRemote() : NewerRemote(), 127));
        UseBoard(boardType);
        EXPECT_EQ(ReadDropFileAsProgram(), 0);
        EXPECT_EQ(ScreenText(), "ERROR: PCBOARD.SYS is shorter than its 128-byte record\n" + TestDirectory() +
                                    "/pcboard.sys holds 127 bytes");
        EXPECT_EQ(BellCount(), 4);
        // ReadRecord ends the program before any name or speed is stored, so both keep their reset
        // values.
        EXPECT_TRUE(door.userFirstName.empty());
        EXPECT_EQ(door.baudRate, 0);
    }
}

// From the control file's word to the layout read: PCB12 the older record, PCB14 and PCB15 the
// newer one, and only PCB15 honours its RIP flag.
TEST_F(PcboardSysTest, TheBoardWordsChooseTheLayoutAndTheRipFlag) {
    // The PCB14 and PCB15 rows hold the same bytes with the RIP flag set, so the 3 and the 5 can
    // differ only through the board word.
    const struct {
        const char* word;
        std::uint8_t code;
        std::string record;
        std::uint8_t graphics;
    } cases[] = {
        {"PCB12", 4, Record(OlderRemote()), 3},
        {"PCB14", 10, Record(With(NewerRemote(), {{newer::flags, "\x02"}})), 3},
        {"PCB15", 6, Record(With(NewerRemote(), {{newer::flags, "\x02"}})), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        ResetEverything();
        WriteTestFile("tolvane.ctl", std::string("BBSTYPE ") + c.word + "\r\n");
        WriteTestFile("pcboard.sys", c.record);
        // Both steps share one run, in this order, because ReadDropFile depends on the board type
        // that the control file sets.
        ASSERT_EQ(RunProgram([] {
                      ReadControlFile("tolvane.ctl");
                      ReadDropFile();
                  }),
                  0);
        EXPECT_EQ(door.boardType, c.code);
        EXPECT_EQ(door.userFirstName, "MARY");
        EXPECT_EQ(door.graphicsMode, c.graphics);
    }
}
}  // namespace
