/*
 * Judges a parsed RIP screen and its raw bytes against what the door and the callers' terminals
 * need, and returns the findings in the order the checks ran. CheckDoorLimits builds one Limits
 * around the screen and its role; its Check methods each walk the bytes, lines or commands on
 * their own and share only the growing list of findings. Checks that depend on drawing state
 * replay the commands in file order, since a style, font or colour set earlier governs what
 * follows. The role, which RoleOfScreenName takes from the file name, tightens the text window's
 * rules and adds the menu's or the dismissal checks.
 */
#include "rip/door_limits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string>

#include "platform/base/control_codes.h"
#include "rip/rip_lines.h"

namespace {
constexpr int maxLines = 23;              // the more-prompt comes after the 23rd line feed
constexpr int maxColumns = 79;            // readable in an 80-column editor and on the sysop's screen
// An upper bound for the Page and Ignore roles; the Menu role asks for exactly two rows instead.
constexpr std::uint32_t smallWindowRows = 4;
constexpr std::size_t endMarksAsked = 3;          // RIP_NO_MORE repeated against line noise
constexpr std::uint32_t backgroundColour = 0;

// Pixel boxes, corners inclusive.
struct Box {
    std::uint32_t x0, y0, x1, y1;
    // One shared pixel row is enough: a box ending at y 322 meets a window that starts at 322, one
    // ending at 321 does not.
    bool Meets(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    // Strict on all four sides, so a frame that shares even one edge with the text window is not
    // around it. Covers accepts equal edges.
    bool Around(const Box& o) const { return x0 < o.x0 && y0 < o.y0 && x1 > o.x1 && y1 > o.y1; }
    bool Covers(const Box& o) const { return x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1; }
};

struct CellSize {
    std::uint32_t width, height;
};
// Indexed by the font size in the text window command's sixth value, so the order matters: size 2
// is the 8x14 cell.
constexpr auto cellSizes = std::to_array<CellSize>({{8, 8}, {7, 8}, {8, 14}, {7, 14}, {16, 14}});

// Stops at 0 because coordinates are unsigned: centre 5 with radius 10 would wrap to a huge left
// edge, and the box would meet nothing.
std::uint32_t Low(std::uint32_t centre, std::uint32_t radius) { return centre > radius ? centre - radius : 0; }

// A button's face, sized by its style when the style has a width and height; with its edge, the
// bevel (and the recess around that) drawn outside the face.
Box ButtonBox(Box corners, const std::vector<std::uint32_t>& style, bool edge) {
    constexpr std::uint32_t recessWidth = 2;
    if (!edge) {
        if (style[0] != 0 && style[1] != 0) corners.x1 = corners.x0 + style[0], corners.y1 = corners.y0 + style[1];
        return corners;
    }
    // style[4] is the bevel's width. A face ending at y 320 with a bevel of 2 reaches 322, so the
    // bevel alone can touch a window that starts there.
    const std::uint32_t out = style[4] + ((style[3] & ripbutton::recessed) != 0 ? recessWidth : 0);
    return {Low(corners.x0, out), Low(corners.y0, out), corners.x1 + out, corners.y1 + out};
}

// What a command puts on the screen, as far as it is known without the font's widths: the
// 8x8 font's text whole, a stroked font's text by its first pixel.
bool DrawnBox(const RipCommand& c, std::uint32_t font, std::uint32_t size, Box& box) {
    const std::string_view code = c.Code();
    const auto& v = c.values;
    if (code == "B" || code == "R" || code == "1U") {
        // The far corner is raised to at least the near one: a button sized by its style may carry
        // 0,0 there, and ButtonBox then works from the near corner.
        box = {v[0], v[1], std::max(v[0], v[2]), std::max(v[1], v[3])};
    } else if (code == "L") {
        box = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
    } else if (code == "o" || code == "O" || code == "V" || code == "i") {
        // The radii are the last two values, so angles between them and the centre do not matter;
        // an arc gets the box of its full ellipse.
        const std::uint32_t xr = v[v.size() - 2], yr = v[v.size() - 1];
        box = {Low(v[0], xr), Low(v[1], yr), v[0] + xr, v[1] + yr};
    } else if (code == "C" || code == "A" || code == "I") {
        const std::uint32_t r = v.back();
        box = {Low(v[0], r), Low(v[1], r), v[0] + r, v[1] + r};
    } else if (code == "@") {
        const bool bitmap = font == 0;
        const auto width = static_cast<std::uint32_t>(c.text.size()) * 8 * size;
        // At size 1, four characters from 200,90 cover 200 to 231 and 90 to 97. An empty text
        // keeps x1 at v[0], as width - 1 would step left of the start.
        box = {v[0], v[1], bitmap && width > 0 ? v[0] + width - 1 : v[0], bitmap ? v[1] + 8 * size - 1 : v[1]};
    } else {
        // box is left untouched here, so a caller may use it only after true.
        return false;
    }
    return true;
}

struct NamedRole {
    std::string_view name;
    RipScreenRole role;
};
// Lower case, because RoleOfScreenName lowers the base name before it compares.
constexpr auto roles = std::to_array<NamedRole>({
    {"tolvane.rip", RipScreenRole::Menu},
    {"page.rip", RipScreenRole::Page},
    {"tv0.rip", RipScreenRole::Chat},
    {"tv1.rip", RipScreenRole::Chat},
    {"tv2.rip", RipScreenRole::Chat},
    {"sysop.rip", RipScreenRole::Ignore},
});

// The checks keep a reference to the screen and pointers to its commands, so the RipScreen must
// outlive this object and its command list must not change meanwhile.
struct Limits {
    const RipScreen& screen;
    RipScreenRole role;
    std::vector<RipFinding> findings;

    void Finding(RipPosition at, std::string message) { findings.push_back({RipHalf::Door, at, std::move(message)}); }
    // Where the scene ends: its final run of end marks, or its last command.
    RipPosition SceneEnd() const {
        const auto& c = screen.commands;
        // Without this, size() - 1 would wrap; findings on a screen without commands get the
        // default position. With !|#|#|# at the end the loop walks back to the first of the three
        // marks.
        if (c.empty()) return {};
        std::size_t end = c.size() - 1;
        while (end > 0 && c[end].Code() == "#" && c[end - 1].Code() == "#") --end;
        return c[end].at;
    }

    void CheckBytes(std::string_view bytes) {
        RipPositionCounter counter;
        int lineFeeds = 0;
        bool longReported = false;
        for (char c : bytes) {
            const RipPosition at = counter.Advance(static_cast<std::uint8_t>(c));
            if (c == ascii::ctrlZ) {
                Finding(at, "a Ctrl-Z (26): the door stops reading the screen there");
                return;
            }
            if (lineFeeds == maxLines) {
                Finding(at, "more than 23 lines: the door stops the scene here with its more-prompt");
                return;
            }
            // A CR or LF in column 80 just ends a line of 79. The flag keeps this to the first
            // long line of the file.
            if (at.column == maxColumns + 1 && c != '\r' && c != '\n' && !longReported) {
                longReported = true;
                Finding(at, "a line longer than 79 columns: split it after a command and start the rest with !|");
            }
            lineFeeds += c == '\n';
        }
    }

    void CheckStart() {
        if (screen.commands.empty()) return;
        // Commands are parsed out of RIP lines, so a screen that has commands also has a first RIP
        // line.
        const RipSourceLine& first = screen.ripLines.front();
        if (first.At(0).line == 1)
            Finding(first.At(0),
                    "the screen's first line is a RIP line: the door sends colour codes right before a screen, "
                    "so it would not start at the left margin; begin the file with an empty line (CR LF)");
        // Clearing first, as old files do with !|1K|*, is still a reset first.
        const auto reset = std::ranges::find_if_not(screen.commands, ClearsOnly);
        // The first command that does more than clear must be the reset: !|1K|* passes, !|1K|c0F|*
        // does not. A scene of nothing but clears is reported too.
        if (reset == screen.commands.end() || reset->Code() != "*")
            Finding(screen.commands.front().at,
                    "the screen does not start with a reset (!|*): it would be drawn over the screen before");
    }

    // Three end marks, as RIPscrip asks of a host, so that line noise cannot keep the buttons dead.
    void CheckEnd() {
        const auto& c = screen.commands;
        // Counted back from the end, so marks in the middle of a scene do not help. The size test
        // stops the walk when the scene is nothing but marks.
        std::size_t marks = 0;
        while (marks < c.size() && c[c.size() - 1 - marks].Code() == "#") ++marks;
        if (marks < endMarksAsked)
            Finding(SceneEnd(), "the screen ends with " + std::to_string(marks) +
                                    " RIP_NO_MORE: end it with three, !|#|#|#");
    }

    // Inside a RIP line, ESC starts an ANSI sequence in terminals that read both, and the fonts
    // have nothing above 126.
    void CheckRipBytes() {
        for (const RipSourceLine& line : screen.ripLines)
            for (std::size_t i = 0; i < line.text.size(); ++i) {
                // Through unsigned char, so that 0xFC is compared and printed as 252 and not as a
                // negative number.
                const auto byte = static_cast<unsigned char>(line.text[i]);
                if (byte >= ' ' && byte <= '~') continue;
                Finding(line.At(i), (byte == ascii::escape ? std::string("an ESC") : "a byte " + std::to_string(byte)) +
                                              " inside a RIP line: write its text in printable ASCII (32-126)");
                break;
            }
    }

    // The scene's own graphics and styles: a graphics window that is switched off, buttons that
    // cannot be clicked or read, and drawing left visible inside the text window, which the flow
    // clears to black.
    void CheckGraphics() {
        // style stays null until the first 1B; a button before that is boxed by its own corners.
        // The values below are assumed until the scene sets its own.
        const RipCommand* style = nullptr;
        std::uint32_t font = 0, size = 1, colour = 15, fillColour = 15, fillPattern = 1;
        std::vector<std::pair<const RipCommand*, Box>> drawn;
        std::set<const RipCommand*> styleReported;
        Box text{};
        // Looked up before the walk because the window in force at the end decides: drawings made
        // before the window command are judged against it too.
        const bool windowed = FinalTextWindow(text);
        for (const RipCommand& command : screen.commands) {
            const std::string_view code = command.Code();
            const auto& v = command.values;
            if (code == "v" && v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0)
                Finding(command.at, "the graphics window is switched off (!|v00000000): nothing is drawn, yet the "
                                    "buttons are live; give it the whole screen, !|v0000HR9P");
            if (code == "1B") style = &command;
            if (code == "Y") font = v[0], size = v[2];
            if (code == "c") colour = v[0];
            if (code == "S") fillPattern = v[0], fillColour = v[1];
            // The set lets a style through once, with the first button that follows it, so a style
            // shared by several buttons is not reported for each.
            if (code == "1U" && style != nullptr && styleReported.insert(style).second) CheckButtonStyle(*style, command);
            Box face{};
            // Without a window there is nothing to overlap; the checks above have still run for
            // this command.
            if (!windowed || !DrawnBox(command, font, size, face)) continue;
            const bool button = code == "1U" && style != nullptr;
            // Black where the flow clears to black changes nothing, and black over the whole
            // window hides what was drawn there before.
            const bool black = code == "B"    ? fillPattern == 0 || fillColour == backgroundColour
                               : button       ? style->values[9] == backgroundColour &&
                                              SplitButtonText(command.text).label.empty()
                                              : code != "1U" && colour == backgroundColour;
            // The face must have its final size before the edge is added below, since ButtonBox
            // ignores the style's width and height when it adds the edge.
            if (button) face = ButtonBox(face, style->values, false);
            if (black && face.Covers(text)) drawn.clear();
            // A black button can still show its bevel. When the face covers the window the bevel
            // lies outside it; otherwise the button stays in the list with its edge.
            if (black && (code != "1U" || face.Covers(text))) continue;
            drawn.emplace_back(&command, button ? ButtonBox(face, style->values, true) : face);
        }
        // Judged only after the walk, since a later black cover may have emptied the list.
        for (const auto& [command, box] : drawn)
            if (box.Meets(text) && !(command->Code() == "R" && box.Around(text)))  // a frame around it
                Finding(command->at, std::string(command->info->name) + " draws inside the text window (pixels " +
                                         std::to_string(text.x0) + "," + std::to_string(text.y0) + " to " +
                                         std::to_string(text.x1) + "," + std::to_string(text.y1) +
                                         "), which the door's text clears: move it out or the window away");
    }

    // The text window at the scene's end in pixels; false when there is none.
    bool FinalTextWindow(Box& box) const {
        const RipCommand* window = nullptr;
        for (const RipCommand& command : screen.commands)
            if (command.Code() == "w") window = &command;
        if (window == nullptr) return false;
        const auto& w = window->values;
        if (w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0) return false;
        // Font sizes past the end of the table use its last cell.
        const CellSize cell = cellSizes[std::min<std::size_t>(w[5], cellSizes.size() - 1)];
        // Corners are inclusive cells, so the far edge is the last pixel of the last cell: columns
        // 0 to 79 and rows 23 to 24 at 8x14 give 0,322 to 639,349.
        box = {w[0] * cell.width, w[1] * cell.height, (w[2] + 1) * cell.width - 1, (w[3] + 1) * cell.height - 1};
        return true;
    }

    // A button without a host command is drawing (a bevelled panel), and needs no mouse flag.
    void CheckButtonStyle(const RipCommand& style, const RipCommand& button) {
        // s[3] holds the flags, s[5] the label's colour and s[9] the face's. The button decides
        // whether a finding applies, but it points to the style, where the change belongs.
        const auto& s = style.values;
        if ((s[3] & ripbutton::mouse) == 0 && !SplitButtonText(button.text).hostCommand.empty())
            Finding(style.at, "the button style lacks the mouse flag (1024): its buttons cannot be clicked");
        if (s[5] == s[9] && !SplitButtonText(button.text).label.empty())
            Finding(style.at, "the button style draws its labels in the face's own colour (" + std::to_string(s[9]) +
                                  "): they cannot be read; choose another label colour");
    }

    void CheckDrawingState() {
        unsigned setSinceReset = 0;
        unsigned reported = 0;
        for (const RipCommand& command : screen.commands) {
            // setSinceReset changes only through this call, so each command must pass through it
            // in order. The mask names a missing kind of state once, at the first command that
            // draws with it.
            const unsigned missing = StepDrawingState(setSinceReset, command) & ~reported;
            if (missing == 0) continue;
            reported |= missing;
            Finding(command.at, std::string(command.info->name) + " draws with the " + DescribeStateBits(missing) +
                                    " that the screen before left: set it after the reset");
        }
    }

    void CheckText() {
        for (const RipTextLine& line : screen.textLines) {
            // Only the first ESC of a line is reported, at the line's start column plus its
            // offset.
            const std::size_t esc = line.text.find(ascii::escape);
            if (esc != std::string::npos)
                Finding({line.at.line, line.at.column + static_cast<int>(esc)},
                        "an ANSI sequence in a text line: RIP terminals without ANSI in the text window show it "
                        "as characters");
        }
        for (const RipCommand& command : screen.commands)
            for (const RipPosition& at : command.bareBangs)
                Finding(at, "an unescaped ! in text ends the command in some terminals: write \\!");
    }

    void CheckTextWindow() {
        const RipCommand* window = nullptr;
        for (const RipCommand& command : screen.commands)
            if (command.Code() == "w") window = &command;
        // This and the switched-off case hold for each role; Plain and Chat screens are asked
        // nothing more here.
        if (window == nullptr) {
            Finding(SceneEnd(), "the screen sets no text window: what comes after it lands over the graphics");
            return;
        }
        const auto& v = window->values;
        if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) {
            Finding(window->at, "the text window is switched off: the text that comes after the screen is lost");
            return;
        }
        const RipTextGrid grid = TextGridOfFontSize(v[5]);
        const bool atBottom = v[3] == grid.lastRow;
        // min keeps the unsigned subtraction from wrapping when the top lies below the bottom.
        // Rows 23 to 24 give 24 - 23 + 1 = 2.
        const std::uint32_t rows = v[3] - std::min(v[1], v[3]) + 1;
        if (role == RipScreenRole::Menu && (v[0] != 0 || v[2] != grid.lastColumn || !atBottom || rows != 2))
            Finding(window->at, "the menu's text window is not the two bottom rows");
        if ((role == RipScreenRole::Page || role == RipScreenRole::Ignore) && (!atBottom || rows > smallWindowRows))
            Finding(window->at, "the text window is not a small one at the bottom (at most 4 rows, down to the last)");
    }

    void CheckMenu() {
        std::set<std::string> hostCommands;
        std::uint32_t styleFlags = 0;
        bool quitResets = false;
        for (const RipCommand& command : screen.commands) {
            // A button takes the latest style before it, so its flags are carried along.
            if (command.Code() == "1B") styleFlags = command.values[3];
            std::string host;
            if (!SendsHostCommand(command, host) || (host.empty() && command.Code() == "1U")) continue;  // drawing
            hostCommands.insert(host);
            // Regions have no hotkey or style, so one that sends q does not meet the reset rule.
            // Among several q buttons the last decides.
            if (command.Code() != "1U") continue;
            // Terminals match a typed key to a hotkey in either case; the upper case marks the
            // label's capital.
            if (host.size() == 1 && std::tolower(static_cast<int>(command.values[4])) != host[0])
                Finding(command.at, "the button's hotkey is not its host command's key");
            if (host == "q") quitResets = (styleFlags & ripbutton::resetScreen) != 0;
        }
        // Two buttons that send p count once. Any further command fails the comparison, and so
        // does a region with an empty host command, which puts an empty string in the set.
        if (hostCommands != std::set<std::string>{"p", "q"})
            Finding(SceneEnd(), "the menu's host commands are not exactly p and q (the door takes only these)");
        if (!quitResets)
            Finding(SceneEnd(), "the Quit button does not reset the screen (button style flag 4) before it sends q");
    }

    void CheckIgnore() {
        bool dismissable = false;
        for (const RipCommand& command : screen.commands) {
            std::string host;
            if (!SendsHostCommand(command, host)) continue;
            dismissable = true;
            // values[6] is the region's clr field; buttons are not held to this.
            if (command.Code() == "1M" && command.values[6] != 1)
                Finding(command.at, "the region must zoom and clear the text window (clr = 1) before the door ends");
        }
        if (!dismissable) Finding(SceneEnd(), "no button or mouse region to dismiss the screen");
    }
};
}  // namespace

RipScreenRole RoleOfScreenName(std::string_view fileName) {
    // Both separators are accepted; without one the whole name is the base name.
    const std::size_t slash = fileName.find_last_of("/\\");
    std::string base(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
    // unsigned char keeps tolower defined for bytes above 127 where char is signed.
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const NamedRole& named : roles)
        if (named.name == base) return named.role;
    return RipScreenRole::Plain;
}

// bytes and screen must come from the same file: CheckBytes reads the raw form, the other checks
// the parsed one. The order of the calls is the order of the findings, which are not sorted by
// position.
std::vector<RipFinding> CheckDoorLimits(std::string_view bytes, const RipScreen& screen, RipScreenRole role) {
    Limits limits{screen, role, {}};
    limits.CheckBytes(bytes);
    limits.CheckStart();
    limits.CheckRipBytes();
    // The format half already reports a screen without commands, so complaints about its end marks
    // and text window are left out.
    if (!screen.commands.empty()) {
        limits.CheckEnd();
        limits.CheckGraphics();
    }
    limits.CheckDrawingState();
    limits.CheckText();
    if (!screen.commands.empty()) limits.CheckTextWindow();
    if (role == RipScreenRole::Menu) limits.CheckMenu();
    if (role == RipScreenRole::Ignore) limits.CheckIgnore();
    return limits.findings;
}
