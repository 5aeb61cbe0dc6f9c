/*
 * Checks a screen in two stages, first line by line and then as a whole. CheckRipScreen splits the
 * bytes at CR LF, and lines that begin with "!|" go to Checker, which matches each command against
 * a table of codes and argument fields and appends the ones it could read to parsed. CheckScene
 * then walks that list, in screen order, for the rules that span commands: the start, the end
 * marks and what the role asks. Findings gather in problems; a syntax error drops only the rest of
 * its own line, so later lines are still checked.
 */
#include "support/rip_checker.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>

namespace {
constexpr std::size_t maxLines = 23;        // the more-prompt comes after the 23rd line feed
constexpr std::size_t maxLineLength = 79;   // not counting CR LF
constexpr char ctrlZ = 26;                  // the door stops reading a screen there
constexpr std::size_t minEndMarks = 3;      // RIP_NO_MORE is sent three times against line noise
constexpr std::size_t maxMouseFields = 128; // regions and buttons together
constexpr std::uint32_t resetBeforeCommand = 4;  // button style flag: reset the screen on click

// One fixed-width argument, written in base 36; low and high are both allowed. Two digits can hold
// up to 35 * 36 + 35 = 1295, so the width alone does not keep a coordinate on the screen.
struct Field {
    std::uint8_t width;  // MegaNum digits
    std::uint32_t low, high;
    std::string_view name;
};

constexpr Field X{2, 0, 639, "x"};
constexpr Field Y{2, 0, 349, "y"};
constexpr Field Colour{2, 0, 15, "colour"};

// Set by 1B, the command with the most arguments. A table entry with more fields would index past
// the array in Cmd, which fails at compile time because the table is constexpr.
constexpr std::size_t maxFields = 15;

struct Command {
    std::string_view code;  // level digits and letter
    std::array<Field, maxFields> fields{};
    std::size_t fieldCount = 0;
    bool text = false;  // a text parameter follows the numbers
};

// Takes fieldCount from the list's length, so the unused tail of fields is never read as
// arguments.
constexpr Command Cmd(std::string_view code, bool text, std::initializer_list<Field> fields) {
    Command c{code, {}, fields.size(), text};
    std::size_t i = 0;
    for (const Field& f : fields) c.fields[i++] = f;
    return c;
}

constexpr Field TextColumn{2, 0, 90, "text column"};
constexpr Field TextRow{2, 0, 42, "text row"};
constexpr Field Reserved2{2, 0, 0, "reserved"};

// The v1.54 commands the checker knows (those a hand-made door screen needs), with their arguments.
constexpr std::array<Command, 24> commands = {
    Cmd("*", false, {}),   // RIP_RESET_WINDOWS
    Cmd("1K", false, {}),  // RIP_KILL_MOUSE_FIELDS
    Cmd("E", false, {}),   // RIP_ERASE_VIEW
    Cmd("e", false, {}),   // RIP_ERASE_WINDOW
    Cmd("#", false, {}),   // RIP_NO_MORE
    Cmd("w", false, {TextColumn, TextRow, TextColumn, TextRow, {1, 0, 1, "wrap"}, {1, 0, 4, "font size"}}),
    Cmd("v", false, {X, Y, X, Y}),
    Cmd("c", false, {Colour}),
    Cmd("S", false, {{2, 0, 11, "fill pattern"}, Colour}),
    Cmd("=", false, {{2, 0, 4, "line style"}, {4, 0, 0xFFFF, "user pattern"}, {2, 1, 3, "thickness"}}),
    Cmd("W", false, {{2, 0, 1, "write mode"}}),
    Cmd("B", false, {X, Y, X, Y}),
    Cmd("R", false, {X, Y, X, Y}),
    Cmd("L", false, {X, Y, X, Y}),
    Cmd("C", false, {X, Y, {2, 0, 639, "radius"}}),
    Cmd("A", false, {X, Y, {2, 0, 360, "start angle"}, {2, 0, 360, "end angle"}, {2, 0, 639, "radius"}}),
    Cmd("o", false, {X, Y, {2, 0, 639, "x radius"}, {2, 0, 349, "y radius"}}),
    Cmd("Y", false, {{2, 0, 10, "font"}, {2, 0, 1, "direction"}, {2, 1, 10, "size"}, Reserved2}),
    Cmd("@", true, {X, Y}),
    Cmd("m", false, {X, Y}),
    Cmd("T", true, {}),
    Cmd("1M", true,
        {{2, 0, 0, "number"}, X, Y, X, Y, {1, 0, 1, "clk"}, {1, 0, 1, "clr"}, {5, 0, 0, "reserved"}}),
    Cmd("1B", false,
        {{2, 0, 639, "width"}, {2, 0, 349, "height"}, {2, 0, 4, "orientation"}, {4, 0, 0xFFFF, "flags"},
         {2, 0, 35, "bevel size"}, Colour, Colour, Colour, Colour, Colour, {2, 0, 35, "group"},
         {2, 0, 255, "flags2"}, Colour, Colour, {6, 0, 0, "reserved"}}),
    Cmd("1U", true, {X, Y, X, Y, {2, 0, 255, "hotkey"}, {1, 0, 0, "flags"}, {1, 0, 0, "reserved"}}),
};
static_assert(commands.size() == 24);

// Text window grid (last column, last row) for each font size of RIP_TEXT_WINDOW.
constexpr std::array<std::array<int, 2>, 5> textGrid = {{{79, 42}, {90, 42}, {79, 24}, {90, 24}, {39, 24}}};
static_assert(textGrid.size() == 5);

// The match is exact and case matters: "E" and "e" are separate commands, as are "B" and "1B". The
// pointer leads into the static table and stays valid.
const Command* FindCommand(std::string_view code) {
    for (const Command& c : commands)
        if (c.code == code) return &c;
    return nullptr;
}

// Gives 0 to 35 ("A" is 10, "Z" is 35), or nothing, which lets the caller name the field in its
// message.
std::optional<int> MegaDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return std::nullopt;  // lower case is read by some terminals only
}

// A command that was read to its end. The values stand in the order of the table's fields and are
// as many, so the checks below index them by position: values[5] of "w" is its font size. Changing
// a field list in the table means changing those indexes too.
struct Parsed {
    int line;
    std::string code;
    std::vector<std::uint32_t> values;
    std::string text;
};

struct Checker {
    RipScreenRole role;
    std::vector<RipProblem> problems;
    std::vector<Parsed> parsed;
    // Set by the line loop in CheckRipScreen rather than by the parser; only the Menu role asks
    // for it.
    bool hasRawText = false;

    void Problem(int line, std::string message) { problems.push_back({line, std::move(message)}); }

    // Reads a text parameter up to the next unescaped "|"; answers false on a bad escape.
    bool ReadText(int line, std::string_view s, std::size_t& pos, std::string& text) {
        // Stops on the "|" without consuming it, because CheckCommandLine expects to find it there
        // for the next command. The text a\|b is stored as a|b, and its escaped bar does not end
        // the parameter.
        while (pos < s.size() && s[pos] != '|') {
            if (s[pos] == '\\') {
                // Must come before the next character is read, which would lie past the end of the
                // line.
                if (pos + 1 == s.size()) {
                    Problem(line, "a line continuation; keep every command on its own line");
                    return false;
                }
                const char next = s[pos + 1];
                if (next != '|' && next != '!' && next != '\\') {
                    Problem(line, std::string("unknown escape \\") + next + " in text");
                    return false;
                }
                text.push_back(next);
                pos += 2;
                continue;
            }
            text.push_back(s[pos++]);
        }
        return true;
    }

    // Expects a line that starts with "!|". At the top of each round pos stands on the "|" before
    // a command. Arguments have no separators, so after a syntax error the place of the next
    // command is uncertain and the rest of the line is given up.
    void CheckCommandLine(int line, std::string_view s) {
        std::size_t pos = 1;  // after "!"
        while (pos < s.size()) {
            if (s[pos] != '|') {
                Problem(line, "expected | at column " + std::to_string(pos + 1));
                return;
            }
            ++pos;
            std::string code;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') code.push_back(s[pos++]);
            // Digits ran to the end of the line, as in "!|1"; without this test the next read
            // would be out of bounds.
            if (pos == s.size()) {
                Problem(line, "a command without its letter");
                return;
            }
            code.push_back(s[pos++]);
            const Command* command = FindCommand(code);
            if (command == nullptr) {
                Problem(line, "command " + code + " is not one of the checked v1.54 commands");
                return;
            }
            Parsed p{line, code, {}, {}};
            for (std::size_t f = 0; f < command->fieldCount; ++f) {
                const Field& field = command->fields[f];
                // Guards the digit loop below, which reads field.width characters without looking
                // at the length again.
                if (pos + field.width > s.size()) {
                    Problem(line, code + ": the line ends inside its " + std::string(field.name));
                    return;
                }
                std::uint32_t value = 0;
                for (std::size_t d = 0; d < field.width; ++d) {
                    // A field that is too short usually shows up here: in "|c5|E" the second digit
                    // of the colour is the "|" of the next command.
                    const auto digit = MegaDigit(s[pos + d]);
                    if (!digit) {
                        Problem(line, code + ": " + std::string(field.name) + " \"" +
                                          std::string(s.substr(pos, field.width)) +
                                          "\" is not a MegaNum (0-9, A-Z)");
                        return;
                    }
                    // "HR" gives 17 * 36 + 27 = 639, the last x. The widest field has six digits,
                    // and ZZZZZZ is 2176782335, which still fits 32 bits; a seventh digit could
                    // overflow.
                    value = value * 36 + static_cast<std::uint32_t>(*digit);
                }
                // A value out of range does not stop the parsing, since the field's width is still
                // right. It is also kept in values, so later checks cannot assume that the ranges
                // hold.
                if (value < field.low || value > field.high)
                    Problem(line, code + ": " + std::string(field.name) + " " + std::to_string(value) +
                                      " is outside " + std::to_string(field.low) + ".." +
                                      std::to_string(field.high));
                p.values.push_back(value);
                pos += field.width;
            }
            if (command->text) {
                if (!ReadText(line, s, pos, p.text)) return;
            } else if (pos < s.size() && s[pos] != '|') {
                // A stray digit shifts every later field; what is left over shows it.
                Problem(line, code + ": unexpected \"" + std::string(s.substr(pos)) + "\" after its " +
                                  std::to_string(command->fieldCount) + " arguments");
                return;
            }
            // Has to run before the move below, which empties p. Commands given up earlier never
            // reach parsed, so one syntax error can bring further findings from CheckScene.
            CheckValues(p);
            parsed.push_back(std::move(p));
        }
    }

    // Reads four values from first on as left, top, right, bottom. Strict asks for a real area;
    // otherwise equal corners pass, which lets the all-zero window through.
    void CheckCorners(const Parsed& p, std::size_t first, bool strict) {
        const auto& v = p.values;
        const bool bad = strict ? (v[first] >= v[first + 2] || v[first + 1] >= v[first + 3])
                                : (v[first] > v[first + 2] || v[first + 1] > v[first + 3]);
        if (bad) Problem(p.line, p.code + ": the corners are not top left, then bottom right");
    }

    // Rules within one command. The fixed indexes are in bounds because a command gets here only
    // with all its fields read. For 1M the corners start at 1, after the number.
    void CheckValues(const Parsed& p) {
        const auto& v = p.values;
        if (p.code == "B" || p.code == "R" || p.code == "v") CheckCorners(p, 0, false);
        if (p.code == "1M") CheckCorners(p, 1, true);
        if (p.code == "1U") CheckCorners(p, 0, true);
        if (p.code == "w") {
            CheckCorners(p, 0, false);
            // The font size may be out of range here (already reported), so it is capped at the
            // last grid instead of indexing past the table.
            const auto& grid = textGrid[std::min<std::size_t>(v[5], textGrid.size() - 1)];
            // The grid holds the last column and row, counted from 0, so the message adds 1: font
            // size 0 allows up to 79 and 42 and is called 80 x 43.
            if (v[2] > static_cast<std::uint32_t>(grid[0]) || v[3] > static_cast<std::uint32_t>(grid[1]))
                Problem(p.line, "w: the window leaves the " + std::to_string(grid[0] + 1) + " x " +
                                    std::to_string(grid[1] + 1) + " grid of its font size");
        }
        if ((p.code == "@" || p.code == "T") && p.text.empty()) Problem(p.line, p.code + ": no text");
        if (p.code == "1M" && p.text.empty()) Problem(p.line, "1M: no host command");
        if (p.code == "1U") {
            // Exactly two "<>" are wanted, the first at the very start because there is no icon
            // name. In "<>Quit<>q" they stand at 0 and 6, leaving "Quit" as the label and "q" as
            // the host command.
            const std::size_t first = p.text.find("<>");
            const std::size_t second = first == std::string::npos ? first : p.text.find("<>", first + 2);
            if (second == std::string::npos || p.text.find("<>", second + 2) != std::string::npos)
                Problem(p.line, "1U: the text is not icon<>label<>host command");
            else if (first != 0)
                Problem(p.line, "1U: names an icon; the door ships none");
            else if (second == first + 2 || second + 2 == p.text.size())
                Problem(p.line, "1U: an empty label or host command");
        }
    }

    // For a button the search starts at 2, past the leading "<>": "<>Quit<>q" has its second mark
    // at 6, and the rest from 8 is "q". Malformed texts were reported by CheckValues and may give
    // an empty string here.
    static std::string HostCommand(const Parsed& p) {
        if (p.code == "1M") return p.text;
        const std::size_t second = p.text.find("<>", 2);
        return second == std::string::npos ? std::string() : p.text.substr(second + 2);
    }

    // Runs once, after every line is parsed, because it needs the last line's number and the order
    // of the commands.
    void CheckScene(int lastLine) {
        if (parsed.empty()) {
            Problem(0, "no RIP commands");
            return;
        }
        if (parsed.front().code != "*") Problem(parsed.front().line, "the screen does not start with *");

        std::size_t endMarks = 0;
        // Counts back from the last command while it is on the last line. If the last line is
        // text, or its commands could not be read, the count stays 0 and the missing end is
        // reported.
        for (auto it = parsed.rbegin(); it != parsed.rend() && it->line == lastLine; ++it) {
            if (it->code != "#") {
                Problem(lastLine, "the last line holds more than the end-of-scene marks");
                break;
            }
            ++endMarks;
        }
        if (endMarks < minEndMarks) Problem(lastLine, "the screen does not end with !|#|#|#");

        // Holds the flags of the latest 1B, so each button is judged by the style in force where
        // it stands.
        std::optional<std::uint32_t> styleFlags;
        // Points into parsed, which must not grow while this is in use.
        const Parsed* lastWindow = nullptr;
        std::size_t mouseFields = 0, regions = 0;
        std::set<std::string> hostCommands;
        bool quitResets = false;
        for (const Parsed& p : parsed) {
            if (p.code == "1B") styleFlags = p.values[3];
            if (p.code == "w") lastWindow = &p;
            if (p.code != "1U" && p.code != "1M") continue;
            ++mouseFields;
            const std::string host = HostCommand(p);
            hostCommands.insert(host);
            // Regions leave the loop here, so a region that sends "q" never counts as the Quit
            // button.
            if (p.code == "1M") {
                ++regions;
                if (role == RipScreenRole::Ignore && p.values[6] != 1)
                    Problem(p.line, "1M: the region must zoom and clear the text window (clr = 1)");
                continue;
            }
            if (!styleFlags) {
                Problem(p.line, "1U: a button before any 1B button style");
                continue;
            }
            if (role == RipScreenRole::Menu) {
                // The hotkey is the character's code: for "q" that is 113, written 35 (3 * 36 +
                // 5). Host commands longer than one character have no key to compare.
                if (host.size() == 1 && p.values[4] != static_cast<unsigned char>(host[0]))
                    Problem(p.line, "1U: the hotkey is not the host command's key");
                // Only this bit is tested, so other style flags are free. With several "q" buttons
                // the last one decides.
                if (host == "q") quitResets = (*styleFlags & resetBeforeCommand) != 0;
            }
        }
        if (mouseFields > maxMouseFields) Problem(0, "more than 128 mouse regions and buttons");

        // A window whose four corners are all 0 counts as none, and only the last "w" matters,
        // since it is what remains when the screen is done.
        const bool windowOn = lastWindow != nullptr &&
                              std::any_of(lastWindow->values.begin(), lastWindow->values.begin() + 4,
                                          [](std::uint32_t v) { return v != 0; });
        switch (role) {
            case RipScreenRole::Plain: break;
            case RipScreenRole::Menu: {
                // The set drops duplicates, so two buttons may both send "q", but any third
                // command fails.
                if (hostCommands != std::set<std::string>{"p", "q"})
                    Problem(0, "the menu's host commands are not exactly p and q");
                if (!quitResets) Problem(0, "the Quit button does not reset the screen (button flag 4)");
                if (!windowOn) {
                    Problem(0, "the menu leaves no text window");
                } else if (lastWindow->values[5] < textGrid.size()) {
                    // For font size 0 this means columns 0 to 79 and rows 41 to 42, so "w" starts
                    // with 00152716. The subtraction is unsigned: corners in the wrong order wrap
                    // to a huge number and fail too.
                    const auto& v = lastWindow->values;
                    const auto& grid = textGrid[v[5]];
                    if (v[0] != 0 || v[2] != static_cast<std::uint32_t>(grid[0]) ||
                        v[3] != static_cast<std::uint32_t>(grid[1]) || v[3] - v[1] != 1)
                        Problem(lastWindow->line, "w: the menu's text window is not the two bottom rows");
                }
                if (!hasRawText) Problem(0, "the menu has no text line for terminals that show text");
                break;
            }
            case RipScreenRole::Chat:
                if (!windowOn) Problem(0, "the chat screen leaves no text window for the chat");
                break;
            case RipScreenRole::Ignore:
                if (regions == 0) Problem(0, "no mouse region to dismiss the screen");
                break;
        }
    }
};

// Bytes from 128 up fail whether char is signed or not, so only plain ASCII passes.
bool Printable(char c) { return c >= 32 && c <= 126; }

// The lambda picks the char overload; the bare name would be ambiguous as a predicate.
bool Printable(std::string_view s) { return std::all_of(s.begin(), s.end(), [](char c) { return Printable(c); }); }

// Text lines go to the terminal's text window as ANSI text; colour changes are all they need.
bool PrintableWithColours(std::string_view s) {
    // Accepts ESC [ digits and semicolons, then m, as in ESC[1;33m. After a sequence i rests on
    // the "m" and the loop steps past it. Cursor moves or a clear such as ESC[2J fail.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (Printable(s[i])) continue;
        if (s[i] != '\x1b' || i + 1 == s.size() || s[i + 1] != '[') return false;
        i += 2;
        while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
        if (i == s.size() || s[i] != 'm') return false;
    }
    return true;
}
}  // namespace

std::vector<RipProblem> CheckRipScreen(std::string_view bytes, RipScreenRole role) {
    Checker checker{role, {}, {}, false};
    if (bytes.find(ctrlZ) != std::string_view::npos) checker.Problem(0, "a Ctrl-Z (26) ends the screen early");
    // The length is tested first because substr throws when size() - 2 wraps around on a shorter
    // input.
    if (bytes.empty() || bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n")
        checker.Problem(0, "the last line does not end with CR LF");

    int line = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        ++line;
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view text = bytes.substr(start, end - start);
        // Without a final CR LF, end is the size and this passes it, ending the loop. A final CR
        // LF adds no empty line, so line ends as the number of the last real line.
        start = end + 2;

        // A lone CR or LF does not split the line, so it does not raise the line count either.
        if (text.find_first_of("\r\n") != std::string_view::npos)
            checker.Problem(line, "a line end that is not CR LF");
        if (text.size() > maxLineLength)
            checker.Problem(line, std::to_string(text.size()) + " characters, more than 79");
        if (text.starts_with("!|")) {
            if (!Printable(text)) checker.Problem(line, "a control character in a RIP line");
            checker.CheckCommandLine(line, text);
        } else if (text.starts_with("!")) {
            checker.Problem(line, "! at the start of a line must be followed by |");
        } else {
            if (!PrintableWithColours(text))
                checker.Problem(line, "a control character in a text line (only colour sequences belong there)");
            checker.hasRawText = true;
        }
    }
    if (static_cast<std::size_t>(line) > maxLines)
        checker.Problem(0, std::to_string(line) + " lines, more than 23");
    // Comes after the loop because it needs parsed and hasRawText complete.
    checker.CheckScene(line);
    return checker.problems;
}

std::string DescribeRipProblems(const std::vector<RipProblem>& problems) {
    std::string out;
    for (const RipProblem& p : problems) out += "line " + std::to_string(p.line) + ": " + p.message + "\n";
    return out;
}
