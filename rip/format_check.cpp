/*
 * Reads a screen's bytes into RIP lines, commands and text lines, and records where they break the
 * format. ReadRipScreen feeds the bytes one at a time to a RipLineSplitter; TakeText gathers what
 * comes back as plain text, and TakeLine parses each finished RIP line. Everything collects in one
 * RipScreen, whose commands CheckScene judges last, once the scene is whole.
 */
#include "rip/format_check.h"

#include "rip/rip_lines.h"

namespace {
constexpr std::size_t maxMouseFields = 128;  // regions and buttons together

void Finding(RipScreen& screen, RipPosition at, std::string message) {
    screen.findings.push_back({RipHalf::Format, at, std::move(message)});
}

void TakeLine(RipScreen& screen, const RipLineSplitter& splitter) {
    const RipSourceLine& line = splitter.Line();
    if (splitter.LineCut())
        Finding(screen, line.At(0),
                "a RIP line longer than " + std::to_string(RipLineSplitter::lineCapacity) +
                    " characters, continuations included");
    for (RipCommand& command : ParseRipLine(line, screen.findings)) screen.commands.push_back(std::move(command));
    screen.ripLines.push_back(line);
}

void EndTextLine(RipScreen& screen, RipTextLine& text) {
    // A CR LF calls this twice; the second call finds nothing and returns, so blank lines leave no
    // entry.
    if (text.text.empty()) return;
    // Terminals take a line that begins with "!" for RIP; one that is not "!|" is neither.
    if (text.text[0] == '!')
        Finding(screen, text.at, "a text line that begins with ! is taken for RIP: a RIP line begins with !|");
    screen.textLines.push_back(std::move(text));
    // A moved-from string has no promised content, so the next line starts from a fresh one.
    text = {};
}

void TakeText(RipScreen& screen, RipTextLine& text, const RipLineSplitter::Step& step) {
    for (int i = 0; i < step.textCount; ++i) {
        const char c = static_cast<char>(step.text[i]);
        if (c == '\r' || c == '\n') {
            EndTextLine(screen, text);
            continue;
        }
        if (text.text.empty()) text.at = step.textAt[i];
        text.text.push_back(c);
    }
}

// A button's corners run from top left to bottom right, unless its style gives the size (a
// width and height, or an icon): then the bottom right is written 0,0.
void CheckButtonCorners(RipScreen& screen, const RipCommand& button, const RipCommand* style) {
    const auto& v = button.values;
    const bool sizedByStyle =
        style != nullptr && ((style->values[0] != 0 && style->values[1] != 0) || (style->values[3] & ripbutton::icon) != 0);
    // Only a second corner of 0,0 is excused; a sized button that writes other corners is still
    // checked.
    if (sizedByStyle && v[2] == 0 && v[3] == 0) return;
    if (v[0] >= v[2] || v[1] >= v[3])
        Finding(screen, button.at,
                "RIP_BUTTON (1U): the corners are not top left, then bottom right (a button of no width or height)");
}

void CheckScene(RipScreen& screen) {
    if (screen.commands.empty()) {
        Finding(screen, {}, "no RIP commands");
        return;
    }
    std::size_t mouseFields = 0;
    const RipCommand* style = nullptr;
    for (const RipCommand& command : screen.commands) {
        if (command.Code() == "1B") style = &command;
        if (command.Code() == "1U") CheckButtonCorners(screen, command, style);
        std::string host;
        // The count rises only for commands that send, and the equality reports the 129th once and
        // stays silent after it.
        if (SendsHostCommand(command, host) && ++mouseFields == maxMouseFields + 1)
            Finding(screen, command.at, "more than 128 mouse regions and buttons");
    }
    // Only buttons and mouse regions wait for the end of the scene.
    const RipCommand& last = screen.commands.back();
    // One mark is enough here; the door's CheckEnd asks for three.
    if (last.Code() != "#" && mouseFields > 0)
        Finding(screen, last.at, "the scene does not end with RIP_NO_MORE (!|#): its buttons stay inactive");
}
}  // namespace

RipScreen ReadRipScreen(std::string_view bytes) {
    RipScreen screen;
    RipLineSplitter splitter;
    RipTextLine text;
    for (char c : bytes) {
        const RipLineSplitter::Step step = splitter.Feed(static_cast<std::uint8_t>(c));
        TakeText(screen, text, step);
        if (step.lineDone) TakeLine(screen, splitter);
    }
    // Asked before Finish ends the input. The test for empty text keeps size() - 1 from wrapping.
    if (const RipSourceLine& open = splitter.Line(); splitter.OpenContinuation() && !open.text.empty())
        Finding(screen, open.At(open.text.size() - 1), "the file ends inside a continued line (\\ at its end)");
    const RipLineSplitter::Step step = splitter.Finish();
    TakeText(screen, text, step);
    if (step.lineDone) TakeLine(screen, splitter);
    // The last text line may have no line end to close it.
    EndTextLine(screen, text);
    CheckScene(screen);
    return screen;
}
