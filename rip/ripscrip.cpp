/*
 * Describes the RIPscrip 1.54 commands in one table and parses RIP lines by it. A row gives a
 * command's code, its fields with their ranges, and the drawing state it uses and sets; the row's
 * index is what the look-up by letter yields and also the command's bit in a RipCommandSet. Both
 * ParseRipLine overloads run LineParser: one takes every command and gathers findings, the other
 * takes a chosen set into reused storage and makes no messages. The functions after them interpret
 * parsed commands: button texts, host commands and drawing state carried from one command to the
 * next.
 */
#include "rip/ripscrip.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "platform/base/table_checks.h"

namespace {
// As a field's high this is a marker, not a bound: ReadField puts the highest value of the field's
// width in its place, 36 * 36 - 1 = 1295 for two digits.
constexpr std::uint32_t anyValue = ~0u;  // a field whose every MegaNum is valid (reserved, flags)

struct Field {
    std::uint8_t width;  // MegaNum digits
    // Both ends are valid values. A value outside them gives a finding but is still stored in the
    // command.
    std::uint32_t low, high;
    std::string_view name;
    // Makes the out-of-range finding a warning instead of a fault.
    bool clipped = false;  // past its range is past the screen's edge, which the terminal clips
};

// RIP_SET_PALETTE fills all 16. The table is built at compile time, so a row with more fields does
// not compile.
constexpr std::size_t maxFields = 16;

struct CommandLayout {
    RipCommandInfo info;
    std::array<Field, maxFields> fields{};
    std::size_t fieldCount = 0;
    bool text = false;    // a text parameter follows the numbers
    // The row lists just the count; Parse reads the pairs itself, so they are in neither
    // fieldCount nor digits.
    bool points = false;  // the first field counts the x, y pairs that follow
    // How many digits stand before a text parameter when every field has its full width; StepOver
    // needs it to find where the text starts.
    std::size_t digits = 0;  // of all the fields written out
};

constexpr CommandLayout Cmd(RipCommandInfo info, bool text, std::initializer_list<Field> fields, bool points = false) {
    // Positional, in the order of CommandLayout's members. For RIP_TEXT_XY with X and Y,
    // fieldCount is 2 and the loop brings digits to 4.
    CommandLayout c{info, {}, fields.size(), text, points};
    std::size_t i = 0;
    for (const Field& f : fields) {
        c.fields[i++] = f;
        c.digits += f.width;
    }
    return c;
}

// Two digits reach 1295, well past the screen, so a coordinate can be a proper MegaNum and still
// be clipped.
constexpr Field X{2, 0, ripScreenWidth - 1, "x", true};
constexpr Field Y{2, 0, ripScreenHeight - 1, "y", true};
constexpr Field Colour{2, 0, 15, "colour"};
constexpr Field Angle0{2, 0, 360, "start angle"};
constexpr Field Angle1{2, 0, 360, "end angle"};
constexpr Field Radius{2, 0, ripScreenWidth - 1, "radius", true};
constexpr Field XRadius{2, 0, ripScreenWidth - 1, "x radius", true};
constexpr Field YRadius{2, 0, ripScreenHeight - 1, "y radius", true};
// The limit of the widest text grid. Whether a window fits the grid of its own font size is
// checked in CheckValues.
constexpr Field TextColumn{2, 0, 90, "text column"};
constexpr Field TextRow{2, 0, 42, "text row"};
constexpr Field PaletteValue{2, 0, 63, "palette value"};
constexpr Field PatternRow{2, 0, 255, "pattern row"};
constexpr Field PutMode{2, 0, 4, "write mode"};
// Its value does not matter, but its digits must be there, or the fields after it would shift.
constexpr Field Reserved(std::uint8_t width) { return {width, 0, anyValue, "reserved"}; }

using namespace ripstate;
// Sets of state bits shared by the rows below: an outline depends on the colour, the write mode
// and the line style.
constexpr unsigned lines = colour | writeMode | lineStyle;
// For shapes with both an outline and a filling. RIP_BAR and RIP_FILL have no outline here and use
// the fill bit alone.
constexpr unsigned outlinedFill = lines | fill;
constexpr unsigned text = colour | font;

// Every RIPscrip 1.54 command, with what it draws with and what it sets.
constexpr auto commands = std::to_array<CommandLayout>({
    Cmd({"w", "RIP_TEXT_WINDOW", 0, 0}, false,
        {TextColumn, TextRow, TextColumn, TextRow, {1, 0, 1, "wrap"}, {1, 0, 4, "font size"}}),
    Cmd({"v", "RIP_VIEWPORT", 0, 0}, false, {X, Y, X, Y}),
    Cmd({"*", "RIP_RESET_WINDOWS", 0, 0}, false, {}),
    Cmd({"e", "RIP_ERASE_WINDOW", 0, 0}, false, {}),
    Cmd({"E", "RIP_ERASE_VIEW", 0, 0}, false, {}),
    Cmd({"g", "RIP_GOTOXY", 0, 0}, false, {TextColumn, TextRow}),
    Cmd({"H", "RIP_HOME", 0, 0}, false, {}),
    Cmd({">", "RIP_ERASE_EOL", 0, 0}, false, {}),
    Cmd({"c", "RIP_COLOR", 0, colour}, false, {Colour}),
    Cmd({"Q", "RIP_SET_PALETTE", 0, 0}, false,
        {PaletteValue, PaletteValue, PaletteValue, PaletteValue, PaletteValue, PaletteValue, PaletteValue,
         PaletteValue, PaletteValue, PaletteValue, PaletteValue, PaletteValue, PaletteValue, PaletteValue,
         PaletteValue, PaletteValue}),
    Cmd({"a", "RIP_ONE_PALETTE", 0, 0}, false, {Colour, PaletteValue}),
    Cmd({"W", "RIP_WRITE_MODE", 0, writeMode}, false, {{2, 0, 1, "write mode"}}),
    Cmd({"m", "RIP_MOVE", 0, drawingPosition}, false, {X, Y}),
    Cmd({"T", "RIP_TEXT", text | drawingPosition, drawingPosition}, true, {}),
    Cmd({"@", "RIP_TEXT_XY", text, drawingPosition}, true, {X, Y}),
    Cmd({"Y", "RIP_FONT_STYLE", 0, font}, false,
        {{2, 0, 10, "font"}, {2, 0, 1, "direction"}, {2, 1, 10, "size"}, Reserved(2)}),
    Cmd({"X", "RIP_PIXEL", colour | writeMode, 0}, false, {X, Y}),
    Cmd({"L", "RIP_LINE", lines, 0}, false, {X, Y, X, Y}),
    Cmd({"R", "RIP_RECTANGLE", lines, 0}, false, {X, Y, X, Y}),
    Cmd({"B", "RIP_BAR", fill, 0}, false, {X, Y, X, Y}),
    Cmd({"C", "RIP_CIRCLE", lines, 0}, false, {X, Y, Radius}),
    Cmd({"O", "RIP_OVAL", lines, 0}, false, {X, Y, Angle0, Angle1, XRadius, YRadius}),
    Cmd({"o", "RIP_FILLED_OVAL", outlinedFill, 0}, false, {X, Y, XRadius, YRadius}),
    Cmd({"A", "RIP_ARC", lines, 0}, false, {X, Y, Angle0, Angle1, Radius}),
    Cmd({"V", "RIP_OVAL_ARC", lines, 0}, false, {X, Y, Angle0, Angle1, XRadius, YRadius}),
    Cmd({"I", "RIP_PIE_SLICE", outlinedFill, 0}, false, {X, Y, Angle0, Angle1, Radius}),
    Cmd({"i", "RIP_OVAL_PIE_SLICE", outlinedFill, 0}, false, {X, Y, Angle0, Angle1, XRadius, YRadius}),
    Cmd({"Z", "RIP_BEZIER", lines, 0}, false, {X, Y, X, Y, X, Y, X, Y, {2, 1, anyValue, "segments"}}),
    Cmd({"P", "RIP_POLYGON", lines, 0}, false, {{2, 2, 512, "point count"}}, true),
    Cmd({"p", "RIP_FILL_POLYGON", outlinedFill, 0}, false, {{2, 2, 512, "point count"}}, true),
    Cmd({"l", "RIP_POLYLINE", lines, 0}, false, {{2, 2, 512, "point count"}}, true),
    Cmd({"F", "RIP_FILL", fill, 0}, false, {X, Y, {2, 0, 15, "border colour"}}),
    Cmd({"=", "RIP_LINE_STYLE", 0, lineStyle}, false,
        {{2, 0, 4, "line style"}, {4, 0, 0xFFFF, "user pattern"}, {2, 1, 3, "thickness"}}),
    Cmd({"S", "RIP_FILL_STYLE", 0, fill}, false, {{2, 0, 11, "fill pattern"}, Colour}),
    Cmd({"s", "RIP_FILL_PATTERN", 0, fill}, false,
        {PatternRow, PatternRow, PatternRow, PatternRow, PatternRow, PatternRow, PatternRow, PatternRow, Colour}),
    Cmd({"#", "RIP_NO_MORE", 0, 0}, false, {}),
    Cmd({"1M", "RIP_MOUSE", 0, 0}, true,
        {{2, 0, anyValue, "number"}, X, Y, X, Y, {1, 0, 1, "clk"}, {1, 0, 1, "clr"}, Reserved(5)}),
    Cmd({"1K", "RIP_KILL_MOUSE_FIELDS", 0, 0}, false, {}),
    Cmd({"1T", "RIP_BEGIN_TEXT", 0, 0}, false, {X, Y, X, Y, Reserved(2)}),
    Cmd({"1t", "RIP_REGION_TEXT", text, 0}, true, {{1, 0, 1, "justify"}}),
    Cmd({"1E", "RIP_END_TEXT", 0, 0}, false, {}),
    Cmd({"1C", "RIP_GET_IMAGE", 0, 0}, false, {X, Y, X, Y, Reserved(1)}),
    Cmd({"1P", "RIP_PUT_IMAGE", 0, 0}, false, {X, Y, PutMode, Reserved(1)}),
    Cmd({"1W", "RIP_WRITE_ICON", 0, 0}, true, {Reserved(1)}),
    Cmd({"1I", "RIP_LOAD_ICON", 0, 0}, true, {X, Y, PutMode, {1, 0, 1, "clipboard"}, Reserved(2)}),
    Cmd({"1B", "RIP_BUTTON_STYLE", 0, buttonStyle}, false,
        {{2, 0, ripScreenWidth - 1, "width"}, {2, 0, ripScreenHeight - 1, "height"}, {2, 0, 4, "orientation"},
         {4, 0, 0xFFFF, "flags"}, {2, 0, 35, "bevel size"}, Colour, Colour, Colour, Colour, Colour,
         {2, 0, 35, "group"}, {2, 0, 255, "flags2"}, Colour, Colour, Reserved(6)}),
    Cmd({"1U", "RIP_BUTTON", buttonStyle | font, 0}, true,
        {X, Y, X, Y, {2, 0, 255, "hotkey"}, {1, 0, anyValue, "flags"}, Reserved(1)}),
    Cmd({"1D", "RIP_DEFINE", 0, 0}, true, {{3, 0, anyValue, "flags"}, Reserved(2)}),
    Cmd({"1\x1b", "RIP_QUERY", 0, 0}, true, {{1, 0, 2, "mode"}, Reserved(3)}),
    Cmd({"1G", "RIP_COPY_REGION", 0, 0}, false, {X, Y, X, Y, Reserved(2), {2, 0, ripScreenHeight - 1, "destination line"}}),
    Cmd({"1R", "RIP_READ_SCENE", 0, 0}, true, {Reserved(8)}),
    Cmd({"1F", "RIP_FILE_QUERY", 0, 0}, true, {{2, 0, 4, "mode"}, Reserved(4)}),
    Cmd({"9\x1b", "RIP_ENTER_BLOCK_MODE", 0, 0}, true,
        {{1, 0, anyValue, "mode"}, {1, 0, anyValue, "protocol"}, {2, 0, anyValue, "file type"}, Reserved(4)}),
});

// MakeRows would let the later of two rows with one code overwrite the earlier without a word.
static_assert(KeysUnique(commands, [](const CommandLayout& c) { return c.info.code; }), "each command code once");

// Corners that must run from top left to bottom right: first field index, and whether equal
// corners are allowed (a region of one pixel is no region). A button's corners depend on its
// style and are checked with the scene.
struct CornerRule {
    std::string_view code;
    // 1 for RIP_MOUSE, whose field 0 is the region's number; x0, y0, x1 and y1 follow from here.
    std::size_t first;
    bool strict;
};
constexpr auto cornerRules = std::to_array<CornerRule>({
    {"w", 0, false}, {"v", 0, false}, {"1T", 0, false}, {"1C", 0, false}, {"1G", 0, false},
    {"1M", 1, true},
});
// A rule with a mistyped code would match no command in CheckValues and check nothing, so each
// code has to name a row of the table.
static_assert(KeysUnique(cornerRules, [](const CornerRule& r) { return r.code; }) &&
                  std::ranges::all_of(cornerRules, [](const CornerRule& r) {
                      return SomeRowGives(commands, [](const CommandLayout& c) { return c.info.code; }, r.code);
                  }),
              "one rule for each command that has corners");

// Indexed by RIP_TEXT_WINDOW's font size, 0 to 4. The numbers are the last column and row counted
// from 0, so {79, 42} is a grid of 80 x 43.
constexpr auto textGrids = std::to_array<RipTextGrid>({{79, 42}, {90, 42}, {79, 24}, {90, 24}, {39, 24}});

// Indexed by bit number, so the order must follow the bits in ripstate. The assertion below
// compares the counts only.
constexpr auto stateNames = std::to_array<std::string_view>({
    "drawing colour", "write mode", "line style and thickness", "fill style", "font", "button style",
    "drawing position",
});
static_assert(stateNames.size() == ripstate::count);

// A command's row by its code, one look-up: the level digit ("1" of "1U", none for "U") picks a
// table, the letter its row.
constexpr std::size_t levels = 10;
constexpr std::uint8_t noRow = 0xFF;
static_assert(commands.size() < noRow);
using RowsByLetter = std::array<std::array<std::uint8_t, 256>, levels>;

// The caller must know that a two-byte code starts with a level digit, as the result is used as an
// index. The table's codes are checked below, and FindLayout checks its argument first.
constexpr std::size_t LevelOf(std::string_view code) { return code.size() == 2 ? static_cast<std::size_t>(code[0] - '0') : 0; }
// 0 is no level, so in a stream it is looked up as a command letter and finds no row.
constexpr bool IsLevel(char c) { return c >= '1' && c <= '9'; }

constexpr RowsByLetter MakeRows() {
    RowsByLetter rows{};
    // Zero would not do for an empty slot, since it is the index of the first row,
    // RIP_TEXT_WINDOW.
    for (auto& level : rows) level.fill(noRow);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string_view code = commands[i].info.code;
        // "1U" goes to table 1 under U and "w" to table 0 under w.
        rows[LevelOf(code)][static_cast<unsigned char>(code.back())] = static_cast<std::uint8_t>(i);
    }
    return rows;
}
// Parse reads a leading 1 to 9 as a level, so a row whose whole code was such a digit could never
// be reached.
static_assert(std::ranges::all_of(commands, [](const CommandLayout& c) {
                  const std::string_view code = c.info.code;
                  return code.size() == 1 ? !IsLevel(code[0]) : code.size() == 2 && IsLevel(code[0]);
              }),
              "a code is a letter, or a level digit and a letter");
constexpr RowsByLetter rowsByLetter = MakeRows();

const CommandLayout* FindLayout(std::string_view code) {
    // Gives null for an empty or overlong code too, and keeps LevelOf within the tables.
    if (code.empty() || code.size() > 2 || (code.size() == 2 && !IsLevel(code[0]))) return nullptr;
    const std::uint8_t row = rowsByLetter[LevelOf(code)][static_cast<unsigned char>(code.back())];
    return row == noRow ? nullptr : &commands[row];
}

// Each byte's MegaNum digit, or -1: lower case is read by some terminals only.
constexpr std::array<std::int8_t, 256> megaDigits = [] {
    std::array<std::int8_t, 256> digits{};
    digits.fill(-1);
    // 0 to 9 are worth 0 to 9, and A to Z 10 to 35. So HR is 17 * 36 + 27 = 639, the last x of a
    // 640-pixel screen.
    for (int d = 0; d < 36; ++d) digits[static_cast<std::size_t>(d < 10 ? '0' + d : 'A' + d - 10)] = static_cast<std::int8_t>(d);
    return digits;
}();
// The cast keeps bytes from 128 up from becoming negative indexes.
int MegaDigit(char c) { return megaDigits[static_cast<unsigned char>(c)]; }

// 64 bits, as a reserved field of eight digits goes to 36^8 - 1, far past 32 bits.
std::uint64_t HighestOfWidth(std::uint8_t width) {
    std::uint64_t high = 1;
    for (std::uint8_t i = 0; i < width; ++i) high *= 36;
    return high - 1;
}

// "\|", "\!" and "\\" stand for the byte after the backslash in a text parameter.
bool Escapable(char c) { return c == '|' || c == '!' || c == '\\'; }

// The bytes a text parameter's reader stops at: its end, an escape, a "!" that is not one.
constexpr std::array<bool, 256> textStops = [] {
    std::array<bool, 256> stops{};
    // A byte left out here would be copied as plain text: without | a text parameter would swallow
    // the commands after it.
    for (unsigned char c : {'|', '\\', '!'}) stops[c] = true;
    return stops;
}();

// Good for one pass over one line: pos only moves forward. text views the line's own string, so
// the line must outlive the parser, and the callers have checked that it starts with "!".
struct LineParser {
    const RipSourceLine& line;
    std::vector<RipFinding>* findings;  // none: a reader that takes the commands only
    // Bit n stands for commands[n], as RipCommandSet's constructor sets it.
    std::uint64_t taken;                // bits of the command rows the reader takes
    std::string_view text = line.text;
    std::size_t pos = 1;  // after "!"

    std::size_t Size() const { return text.size(); }
    RipPosition At(std::size_t i) const { return line.At(i); }
    // The message is made only for a reader of findings.
    template <typename Message>
    void Finding(std::size_t i, Message message, bool warning = false) {
        if (findings != nullptr) findings->push_back({RipHalf::Format, At(i), message(), warning});
    }
    // The | of an escape is stepped over together with its backslash, so readers of text do not
    // meet it here.
    bool AtCommandEnd() const { return pos >= Size() || text[pos] == '|'; }
    // A backslash as the line's last byte has nothing to escape and is no escape.
    bool EscapeAt(std::size_t i) const { return text[i] == '\\' && i + 1 < Size() && Escapable(text[i + 1]); }
    // Leaves pos on the "|", or at the end of the line if there is none. Escapes do not count
    // here, so a "\|" stops it as well.
    void SkipToNextCommand() { pos = std::min(text.find('|', pos), Size()); }

    static std::string Label(const CommandLayout& layout) {
        return std::string(layout.info.name) + " (" + PrintableCode(layout.info.code) + ")";
    }

    // One numeric field; false when the command cannot be read further. The last field of a
    // command without text may be written short ("!|cA"): the command's end closes it.
    bool ReadField(const CommandLayout& layout, const Field& field, bool last, RipCommand& command) {
        // In "!|cA" the colour starts at index 3 and end is cut from 5 to 4, the line's size; A is
        // read as 10 from one digit.
        const std::size_t start = pos, end = std::min<std::size_t>(pos + field.width, Size());
        std::uint64_t value = 0;
        // A byte that is no digit stops the loop with pos still on it, so the check below can tell
        // a bad byte from a "|" that ends the command early.
        for (int digit = 0; pos < end && (digit = MegaDigit(text[pos])) >= 0; ++pos)
            value = value * 36 + static_cast<std::uint64_t>(digit);
        if (pos < end && text[pos] != '|') {
            Finding(pos, [&] {
                return Label(layout) + ": " + std::string(field.name) + " \"" + std::string(text.substr(start, pos - start + 1)) +
                       "\" is not a MegaNum (0-9, A-Z)";
            });
            return false;
        }
        const std::size_t digits = pos - start;
        // "!|cA" passes with one digit of two, while "!|c" has none and fails. A field before
        // others must be full, or the digits after it would be read as the wrong field.
        if (digits < field.width && !(last && digits > 0)) {
            Finding(start, [&] {
                return Label(layout) + ": the command ends inside its " + std::string(field.name) + " (" +
                       std::to_string(field.width) + " digits)";
            });
            return false;
        }
        // Without findings the range is not looked at. Whoever takes such commands must be ready
        // for values outside a field's range.
        if (findings != nullptr) {
            const std::uint64_t high = field.high == anyValue ? HighestOfWidth(field.width) : field.high;
            if (value < field.low || value > high)
                Finding(
                    start,
                    [&] {
                        return Label(layout) + ": " + std::string(field.name) + " " + std::to_string(value) +
                               " is outside " + std::to_string(field.low) + ".." + std::to_string(high) +
                               (field.clipped ? ", past the screen's edge: the terminal clips it" : "");
                    },
                    field.clipped);
        }
        // Held to 32 bits by a cap, not by wrapping round: an eight-digit reserved field can be
        // larger.
        command.values.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(value, anyValue)));
        return true;
    }

    // The text parameter up to the next unescaped "|", copied a run of plain bytes at a time.
    void ReadText(const CommandLayout& layout, RipCommand& command) {
        // Start of the bytes not yet copied. For "a\|b" the first run is a, the next starts at the
        // escaped | and is "|b", and the text becomes "a|b".
        std::size_t run = pos;
        for (;;) {
            while (pos < Size() && !textStops[static_cast<unsigned char>(text[pos])]) ++pos;
            if (AtCommandEnd()) break;
            if (EscapeAt(pos)) {
                command.text.append(text.substr(run, pos - run));
                run = pos + 1;  // the escaped byte begins the next run
                // Past the escaped byte as well, or its | would end the command and its ! count as
                // a bare one.
                pos += 2;
                continue;
            }
            // An unknown escape is reported but changes nothing: the backslash stays in the text
            // and the run goes on.
            if (text[pos] == '\\') {
                const char next = pos + 1 < Size() ? text[pos + 1] : '\0';
                Finding(pos, [&] {
                    return Label(layout) + ": unknown escape \\" + std::string(next ? 1 : 0, next) +
                           " in text; only \\|, \\! and \\\\ are escapes";
                });
            } else {
                // The "!" stays in the text too. Its place is noted for every reader, with or
                // without findings.
                command.bareBangs.push_back(At(pos));
            }
            ++pos;
        }
        command.text.append(text.substr(run, pos - run));
    }

    // A command the reader does not take, stepped over as it would be read: its text, after
    // numbers of full width, runs to the next unescaped "|"; anything else to the next "|".
    void StepOver(const CommandLayout& layout) {
        if (layout.text) {
            std::size_t end = pos;
            while (end < pos + layout.digits && end < Size() && MegaDigit(text[end]) >= 0) ++end;
            // With fewer digits ReadField would have failed and Parse gone on at the next "|", so
            // the same is done below.
            if (end == pos + layout.digits) {
                // In "@0000a\|b|c0F" this passes the escaped | and stops at the one before c.
                // Stopping at the first would make a command of "b".
                for (pos = end; !AtCommandEnd();) pos += EscapeAt(pos) ? 2 : 1;
                return;
            }
        }
        SkipToNextCommand();
    }

    // Runs only on complete commands, so the fixed indexes into the values are there. The finding
    // is placed at the command's "|".
    void CheckValues(const CommandLayout& layout, const RipCommand& command, std::size_t at) {
        const auto& v = command.values;
        for (const CornerRule& rule : cornerRules) {
            if (rule.code != layout.info.code) continue;
            const std::size_t f = rule.first;
            const bool bad = rule.strict ? (v[f] >= v[f + 2] || v[f + 1] >= v[f + 3])
                                         : (v[f] > v[f + 2] || v[f + 1] > v[f + 3]);
            if (bad) Finding(at, [&] { return Label(layout) + ": the corners are not top left, then bottom right"; });
        }
        // A larger font size has already been reported by ReadField and has no grid of its own to
        // compare with. "w000N270O12" ends at column 79, row 24 in font size 2, whose grid goes
        // just that far.
        if (layout.info.code == "w" && v[5] <= 4) {
            const RipTextGrid grid = TextGridOfFontSize(v[5]);
            if (v[2] > grid.lastColumn || v[3] > grid.lastRow)
                Finding(at, [&] {
                    return Label(layout) + ": the window leaves the " + std::to_string(grid.lastColumn + 1) + " x " +
                           std::to_string(grid.lastRow + 1) + " grid of its font size";
                });
        }
        if (layout.info.code == "1U" && SplitButtonText(command.text).parts > 3)
            Finding(at, [&] { return Label(layout) + ": the text has more than icon<>label<>host command"; });
    }

    // The commands into parsed, whose commands' storage is used again (it only grows): a screen's
    // every RIP line is parsed as it plays. Answers how many were taken.
    std::size_t Parse(std::vector<RipCommand>& parsed) {
        // Commands below this index are finished. A command that fails leaves it as it is, so the
        // next one uses the same slot.
        std::size_t used = 0;
        while (pos < Size()) {
            // Each path through the loop leaves pos on a "|" or at the end, so this is met only
            // straight after the line's "!".
            if (text[pos] != '|') {
                Finding(pos, [&] { return "expected | to start a command, found \"" + std::string(1, text[pos]) + "\""; });
                SkipToNextCommand();
                continue;
            }
            const std::size_t at = pos++;
            // The level digit is consumed here, so "!|1|" has no letter left and is reported
            // below.
            const std::size_t level = pos < Size() && IsLevel(text[pos]) ? static_cast<std::size_t>(text[pos++] - '0') : 0;
            if (AtCommandEnd()) {
                Finding(at, [] { return std::string("| without a command letter"); });
                // pos is already on the next "|" or at the end, so nothing has to be skipped.
                continue;
            }
            const std::uint8_t row = rowsByLetter[level][static_cast<unsigned char>(text[pos++])];
            if (row == noRow) {
                Finding(at, [&] { return "|" + PrintableCode(text.substr(at + 1, pos - at - 1)) + " is not a RIPscrip 1.54 command"; });
                SkipToNextCommand();
                continue;
            }
            const CommandLayout* layout = &commands[row];
            // The row is below 64, as asserted under this struct, so the shift is defined.
            if ((taken >> row & 1) == 0) {
                StepOver(*layout);
                continue;
            }
            // Growing may move the commands, so the reference is taken only afterwards.
            if (used == parsed.size()) parsed.emplace_back();
            RipCommand& command = parsed[used];
            // The slot may hold a command of an earlier line. Clearing keeps the capacity, which
            // is what makes reuse cheap.
            command.values.clear();
            command.text.clear();
            command.bareBangs.clear();
            // Points into the constant table, so it stays valid after the line and the parser are
            // gone.
            command.info = &layout->info;
            command.at = At(at);
            bool complete = true;
            for (std::size_t f = 0; f < layout->fieldCount && complete; ++f)
                complete = ReadField(*layout, layout->fields[f],
                                     f + 1 == layout->fieldCount && !layout->points && !layout->text, command);
            if (complete && layout->points) {
                // The count field itself can say up to 1295 and is stored as written; the cap
                // limits just the pairs read. A polygon of 3 points ends with 7 values: the count
                // and three pairs.
                const std::uint32_t count = std::min<std::uint32_t>(command.values[0], 512);
                for (std::uint32_t p = 0; p < count && complete; ++p)
                    complete = ReadField(*layout, X, false, command) && ReadField(*layout, Y, false, command);
            }
            // Only this command is lost; the rest of the line is still parsed.
            if (!complete) {
                SkipToNextCommand();
                continue;
            }
            if (layout->text) {
                ReadText(*layout, command);
            } else if (!AtCommandEnd()) {
                // Terminals ignore it, but a stray digit that shifts every later field shows here.
                const std::size_t rest = pos;
                SkipToNextCommand();
                Finding(
                    rest,
                    [&] {
                        return Label(*layout) + ": \"" + std::string(text.substr(rest, pos - rest)) + "\" after its " +
                               std::to_string(command.values.size()) + " arguments is ignored";
                    },
                    true);
            }
            // After ReadText, because a button's text is checked along with its numbers.
            if (findings != nullptr) CheckValues(*layout, command, at);
            ++used;
        }
        return used;
    }
};
constexpr std::uint64_t everyCommand = ~std::uint64_t{0};
static_assert(commands.size() <= 64, "a command set holds a bit for each row");
}  // namespace

// A joined line keeps one piece for each source line that gave it bytes: the index of its first
// byte and where that byte stood. If "cd" begins a piece at index 5, placed at 3:1, index 6 is
// 3:2.
RipPosition RipSourceLine::At(std::size_t i) const {
    if (text.empty() || pieces.empty()) return {};
    const std::size_t last = text.size() - 1;
    const std::size_t byte = std::min(i, last);
    // From the last piece backwards to the first one that starts at or before the byte.
    auto piece = pieces.rbegin();
    while (piece->first > byte && std::next(piece) != pieces.rend()) ++piece;
    RipPosition at{piece->at.line, piece->at.column + static_cast<int>(byte - piece->first)};
    // An index past the end gives the column after the last byte, however far past it is.
    if (i > last) ++at.column;
    return at;
}

// Takes a bit's number, not its mask, and it must be below ripstate::count: there is no check.
std::string_view RipStateName(int bit) { return stateNames[static_cast<std::size_t>(bit)]; }

// Null for an unknown code; otherwise a pointer into the constant table, which the caller may
// keep.
const RipCommandInfo* FindRipCommand(std::string_view code) {
    const CommandLayout* layout = FindLayout(code);
    return layout == nullptr ? nullptr : &layout->info;
}

std::string PrintableCode(std::string_view code) {
    std::string out;
    // The codes of RIP_QUERY and RIP_ENTER_BLOCK_MODE end in an escape character, which would
    // upset a terminal showing the message.
    for (char c : code) out += c == '\x1b' ? std::string("<ESC>") : std::string(1, c);
    return out;
}

RipCommandSet::RipCommandSet(std::initializer_list<std::string_view> codes) {
    for (std::string_view code : codes) {
        const CommandLayout* layout = FindLayout(code);
        // The distance from the table's start is the row index, the same bit that Parse tests. An
        // unknown code is passed over and adds nothing.
        if (layout != nullptr) rows_ |= std::uint64_t{1} << (layout - commands.data());
    }
}

std::vector<RipCommand> ParseRipLine(const RipSourceLine& line, std::vector<RipFinding>& findings) {
    std::vector<RipCommand> commands;
    // Parse fills the vector before resize runs. The resize then cuts off a slot begun for a
    // command that failed.
    if (!line.text.empty() && line.text[0] == '!') commands.resize(LineParser{line, &findings, everyCommand}.Parse(commands));
    return commands;
}

std::span<const RipCommand> ParseRipLine(const RipSourceLine& line, const RipCommandSet& taken,
                                         std::vector<RipCommand>& storage) {
    // Without its "!" a line yields no commands, and storage is left untouched.
    if (line.text.empty() || line.text[0] != '!') return {};
    const std::size_t count = LineParser{line, nullptr, taken.rows_}.Parse(storage);
    // Views storage, so it holds until the next parse into it. Commands beyond count are left from
    // longer lines and do not belong to this one.
    return {storage.data(), count};
}

// The parts are views into the argument, which must outlive them. "<>Quit<>q" gives an empty icon,
// the label Quit and the host command q; a text without a separator is all icon, with parts at 1.
RipButtonText SplitButtonText(std::string_view text) {
    RipButtonText parts;
    std::string_view* fields[] = {&parts.icon, &parts.label, &parts.hostCommand};
    std::size_t start = 0;
    for (;;) {
        const std::size_t separator = text.find("<>", start);
        const std::string_view part = text.substr(start, separator == std::string_view::npos ? text.npos : separator - start);
        // Parts after the third are counted but not kept, which lets CheckValues report a text
        // with too many.
        if (parts.parts < 3) *fields[parts.parts] = part;
        ++parts.parts;
        if (separator == std::string_view::npos) return parts;
        start = separator + 2;
    }
}

bool ClearsOnly(const RipCommand& command) {
    const std::string_view code = command.Code();
    return code == "1K" || code == "E" || code == "e";
}

// True says that the command is of a kind that can send, even when the host command is empty, as
// for a button with nothing after its label. On false the string is left as it was.
bool SendsHostCommand(const RipCommand& command, std::string& hostCommand) {
    if (command.Code() == "1M") {
        hostCommand = command.text;
        return true;
    }
    if (command.Code() == "1U") {
        hostCommand = SplitButtonText(command.text).hostCommand;
        return true;
    }
    return false;
}

// A size past the last grid gets the last grid, so the index is valid for any value a stream
// brings.
RipTextGrid TextGridOfFontSize(std::uint32_t size) { return textGrids[std::min<std::size_t>(size, textGrids.size() - 1)]; }

unsigned StepDrawingState(unsigned& setSinceReset, const RipCommand& command) {
    // First of all, so that nothing set before the reset still counts.
    if (command.Code() == "*") setSinceReset = 0;
    // Worked out before the command's own settings are added: RIP_TEXT both uses and sets the
    // drawing position, and must not satisfy itself. After a reset and RIP_COLOR, a rectangle
    // lacks the write mode and the line style.
    const unsigned missing = command.info->uses & ~setSinceReset;
    setSinceReset |= command.info->sets;
    return missing;
}

// Names come out in bit order, joined by commas; no bits give an empty string.
std::string DescribeStateBits(unsigned bits) {
    std::string names;
    for (int bit = 0; bit < ripstate::count; ++bit) {
        if ((bits & (1u << bit)) == 0) continue;
        if (!names.empty()) names += ", ";
        names += RipStateName(bit);
    }
    return names;
}
