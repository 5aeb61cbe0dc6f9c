/*
 * Turns a session's raw bytes into scenes and findings. ReadRipSession feeds each byte to a
 * splitter and hands the text to SessionReader::Text and each finished line to Line, which parses
 * it and passes its commands on one by one. Command opens a scene at the first command after an
 * end and closes it at RIP_NO_MORE. The live buttons, the text window, the line thickness and the
 * drawing state outlive a scene, which is how leftovers from an earlier one are noticed. Finish
 * has to come last, as it settles the open text line and scene.
 */
#include "rip/rip_session.h"

#include "platform/base/control_codes.h"
#include "rip/rip_lines.h"

namespace {
// In the order of RIP_TEXT_WINDOW's fields: columns 0 to 79, rows 0 to 42, wrap 1, font size 0.
constexpr std::array<std::uint32_t, 6> fullTextWindow = {0, 0, 79, 42, 1, 0};  // as RIP_RESET_WINDOWS leaves it

struct LiveField {
    std::string hostCommand;
    std::string label;
    // Index in session.scenes of the scene that made the field; CloseScene compares it with its
    // own to tell a leftover.
    std::size_t scene;
};

struct SessionReader {
    RipSession session;
    std::string textLine;  // the text bytes of the current line
    // Runs in step with textLine, one position a byte, so an index found in one is good in the
    // other.
    std::vector<RipPosition> textPositions;
    bool sceneOpen = false;
    bool clearingBeforeReset = false;  // the scene has only cleared so far, before its reset
    std::size_t commandsInScene = 0;
    // Flags of the latest RIP_BUTTON_STYLE. They start at 0, so a button drawn before any style is
    // not counted as live.
    std::uint32_t buttonStyleFlags = 0;
    unsigned setSinceReset = 0;
    // State bits already named in this scene, so that ten rectangles with the same leftover give
    // one finding.
    unsigned reportedInScene = 0;
    std::array<std::uint32_t, 6> textWindow = fullTextWindow;
    std::uint32_t lineThickness = 1;
    std::vector<LiveField> live;

    void Finding(RipPosition at, std::string message) {
        session.findings.push_back({RipHalf::Door, at, std::move(message)});
    }

    void EndTextLine() {
        // The splitter takes RIP at the margin out of the text, so a !| left here was not run. In
        // "ESC[30m!|*" it is at index 5, reported at column 6.
        const std::size_t rip = textLine.find("!|");
        if (rip != std::string::npos)
            Finding(textPositions[rip], "RIP commands after \"" + VisibleBytes(std::string_view(textLine).substr(0, rip)) +
                                            "\" on the same line: not at the left margin, the terminal shows them "
                                            "as text and does not run them");
        textLine.clear();
        textPositions.clear();
    }

    void Text(const RipLineSplitter::Step& step) {
        for (int i = 0; i < step.textCount; ++i) {
            // CR LF ends the line twice; the second time it is empty and nothing is found.
            if (step.text[i] == '\r' || step.text[i] == '\n') {
                EndTextLine();
                continue;
            }
            if (textLine.size() < RipLineSplitter::lineCapacity) {
                textLine.push_back(static_cast<char>(step.text[i]));
                textPositions.push_back(step.textAt[i]);
            }
        }
    }

    // Needs a scene in the list: callers run after OpenScene or check sceneOpen first.
    RipSessionScene& Scene() { return session.scenes.back(); }

    void OpenScene(const RipCommand& command) {
        sceneOpen = true;
        commandsInScene = 0;
        reportedInScene = 0;
        RipSessionScene scene;
        scene.at = command.at;
        scene.startsWithReset = command.Code() == "*";
        clearingBeforeReset = ClearsOnly(command);
        session.scenes.push_back(scene);
        // After a clearing command the verdict waits: AfterClearing gives it at the first command
        // that does more than clear.
        if (!scene.startsWithReset && !clearingBeforeReset) MissingReset(command);
    }

    void MissingReset(const RipCommand& command) {
        Finding(command.at, "a scene that does not start with a reset (!|*): it is drawn over the one before");
    }

    // Clearing before the reset (!|1K|*) still starts the scene with it.
    void AfterClearing(const RipCommand& command) {
        // Also runs for the command that opened the scene, and returns here then. A scene that
        // just clears and ends gets no finding.
        if (!clearingBeforeReset || ClearsOnly(command)) return;
        clearingBeforeReset = false;
        if (command.Code() == "*")
            Scene().startsWithReset = true;
        else
            MissingReset(command);
    }

    void CloseScene(RipPosition at) {
        sceneOpen = false;
        RipSessionScene& scene = Scene();
        scene.ended = true;
        scene.textWindow = textWindow;
        scene.lineThickness = lineThickness;
        const std::size_t current = session.scenes.size() - 1;
        for (const LiveField& field : live) {
            // A leftover field stays in live, so it is reported at the end of each later scene
            // until a reset or RIP_KILL_MOUSE_FIELDS.
            scene.liveHostCommands.push_back(field.hostCommand);
            if (field.scene != current)
                Finding(at, "the button \"" + field.label + "\" of an earlier scene is still live here: a click "
                            "there sends \"" + field.hostCommand + "\"");
        }
    }

    void Command(const RipCommand& command) {
        const std::string_view code = command.Code();
        if (code == "#") {
            // In "!|#|#|#" the first # closes the scene and the others find none open.
            if (sceneOpen) CloseScene(command.at);
            return;
        }
        if (!sceneOpen) OpenScene(command);
        AfterClearing(command);
        ++commandsInScene;
        // StepDrawingState also records what the command sets, so it must run for each command,
        // reported or not.
        const unsigned missing = StepDrawingState(setSinceReset, command) & ~reportedInScene;
        if (missing != 0) {
            reportedInScene |= missing;
            Finding(command.at, std::string(command.info->name) + " draws with the " + DescribeStateBits(missing) +
                                    " left from before the last reset");
        }
        // lineThickness is left alone: a reset does not put it back, so a menu's 3 still holds in
        // the next scene.
        if (code == "*") {
            textWindow = fullTextWindow;
            Scene().textWindowSet = Scene().lineStyleSet = false;
        }
        // Erasing a window or the view (e, E) leaves the fields live.
        if (code == "*" || code == "1K") live.clear();
        if (code == "w") {
            // The parser drops a command with a missing field, so there are exactly six values to
            // copy.
            std::copy(command.values.begin(), command.values.end(), textWindow.begin());
            Scene().textWindowSet = true;
        }
        if (code == "=") {
            lineThickness = command.values[2];
            Scene().lineStyleSet = true;
        }
        if (code == "1B") buttonStyleFlags = command.values[3];
        std::string host;
        // A button of a style without the mouse flag is drawing only: nothing to click.
        const bool clickable = code != "1U" || (buttonStyleFlags & ripbutton::mouse) != 0;
        if (SendsHostCommand(command, host) && clickable)
            live.push_back({host, std::string(code == "1U" ? SplitButtonText(command.text).label : "region"), session.scenes.size() - 1});
    }

    void Line(const RipSourceLine& line) {
        for (const RipCommand& command : ParseRipLine(line, session.findings)) Command(command);
    }

    void Finish() {
        EndTextLine();
        // A reset and nothing after it is the hand-back at the end, not a scene.
        if (sceneOpen && Scene().startsWithReset && commandsInScene == 1) {
            // RIP_KILL_MOUSE_FIELDS and then a reset count as two commands, so they stay a scene
            // and are reported as unended.
            session.scenes.pop_back();
            session.endsWithReset = true;
            return;
        }
        if (sceneOpen) {
            const RipPosition at = Scene().at;
            CloseScene(at);
            // CloseScene is used for its record of the final state, but it also marks the scene as
            // ended, which is undone here.
            Scene().ended = false;
            Finding(at, "a scene that never ends with RIP_NO_MORE (!|#)");
        }
    }
};
}  // namespace

RipSession ReadRipSession(std::string_view bytes) {
    SessionReader reader;
    RipLineSplitter splitter;
    for (char c : bytes) {
        const RipLineSplitter::Step step = splitter.Feed(static_cast<std::uint8_t>(c));
        reader.Text(step);
        if (step.lineDone) reader.Line(splitter.Line());
    }
    const RipLineSplitter::Step step = splitter.Finish();
    reader.Text(step);
    if (step.lineDone) reader.Line(splitter.Line());
    // After the splitter's last step, which may still complete a line whose commands belong to the
    // open scene.
    reader.Finish();
    return reader.session;
}

std::string VisibleBytes(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        // Unsigned, or bytes from 128 up could be negative and pass for control characters. With
        // the 0x40 bit flipped, 13 gives ^M and 127 gives ^?.
        const auto u = static_cast<unsigned char>(c);
        if (u == ascii::escape)
            out += "ESC";
        else if (u < 32 || u == 127)
            out += "^" + std::string(1, static_cast<char>(u ^ 0x40));
        else
            out.push_back(c);
    }
    return out;
}
