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
constexpr std::uint32_t resetBeforeCommand = 4;  // button style flag: reset the screen on click
constexpr std::uint32_t smallWindowRows = 4;

struct NamedRole {
    std::string_view name;
    RipScreenRole role;
};
constexpr auto roles = std::to_array<NamedRole>({
    {"tolvane.rip", RipScreenRole::Menu},
    {"page.rip", RipScreenRole::Page},
    {"tv0.rip", RipScreenRole::Chat},
    {"tv1.rip", RipScreenRole::Chat},
    {"tv2.rip", RipScreenRole::Chat},
    {"sysop.rip", RipScreenRole::Ignore},
});

struct Limits {
    const RipScreen& screen;
    RipScreenRole role;
    std::vector<RipFinding> findings;

    void Finding(RipPosition at, std::string message) { findings.push_back({RipHalf::Door, at, std::move(message)}); }
    // Where the scene ends: its final run of end marks, or its last command.
    RipPosition SceneEnd() const {
        const auto& c = screen.commands;
        if (c.empty()) return {};
        std::size_t end = c.size() - 1;
        while (end > 0 && c[end].Code() == "#" && c[end - 1].Code() == "#") --end;
        return c[end].at;
    }

    void CheckBytes(std::string_view bytes) {
        RipPositionCounter counter;
        int lineFeeds = 0;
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
            lineFeeds += c == '\n';
        }
    }

    void CheckStart() {
        if (screen.commands.empty()) return;
        const RipSourceLine& first = screen.ripLines.front();
        if (first.position.front().line == 1)
            Finding(first.position.front(),
                    "the screen's first line is a RIP line: the door sends colour codes right before a screen, "
                    "so it would not start at the left margin; begin the file with an empty line (CR LF)");
        if (screen.commands.front().Code() != "*")
            Finding(screen.commands.front().at,
                    "the screen does not start with a reset (!|*): it would be drawn over the screen before");
    }

    void CheckDrawingState() {
        unsigned setSinceReset = 0;
        unsigned reported = 0;
        for (const RipCommand& command : screen.commands) {
            const unsigned missing = StepDrawingState(setSinceReset, command) & ~reported;
            if (missing == 0) continue;
            reported |= missing;
            Finding(command.at, std::string(command.info->name) + " draws with the " + DescribeStateBits(missing) +
                                    " that the screen before left: set it after the reset");
        }
    }

    void CheckText() {
        for (const RipTextLine& line : screen.textLines) {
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
            if (command.Code() == "1B") styleFlags = command.values[3];
            std::string host;
            if (!SendsHostCommand(command, host)) continue;
            hostCommands.insert(host);
            if (command.Code() != "1U") continue;
            if (host.size() == 1 && command.values[4] != static_cast<unsigned char>(host[0]))
                Finding(command.at, "the button's hotkey is not its host command's key");
            if (host == "q") quitResets = (styleFlags & resetBeforeCommand) != 0;
        }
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
            if (command.Code() == "1M" && command.values[6] != 1)
                Finding(command.at, "the region must zoom and clear the text window (clr = 1) before the door ends");
        }
        if (!dismissable) Finding(SceneEnd(), "no button or mouse region to dismiss the screen");
    }
};
}  // namespace

RipScreenRole RoleOfScreenName(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    std::string base(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const NamedRole& named : roles)
        if (named.name == base) return named.role;
    return RipScreenRole::Plain;
}

std::vector<RipFinding> CheckDoorLimits(std::string_view bytes, const RipScreen& screen, RipScreenRole role) {
    Limits limits{screen, role, {}};
    limits.CheckBytes(bytes);
    limits.CheckStart();
    limits.CheckDrawingState();
    limits.CheckText();
    if (!screen.commands.empty()) limits.CheckTextWindow();
    if (role == RipScreenRole::Menu) limits.CheckMenu();
    if (role == RipScreenRole::Ignore) limits.CheckIgnore();
    return limits.findings;
}
