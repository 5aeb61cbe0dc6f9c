#include "rip/local_summary.h"

namespace {
constexpr int lightGrey = 7;
constexpr int white = 15;

// Black text is drawn on a coloured face in the scene; on the sysop's black screen it would vanish.
int Visible(std::uint32_t colour) { return colour == 0 || colour > 15 ? lightGrey : static_cast<int>(colour); }

// Control characters would move the cursor or beep on the local screen.
std::string Shown(const std::string& text) {
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return shown;
}
}  // namespace

std::vector<RipSummaryLine> SummariseRipLine(const RipSourceLine& line, RipSummaryState& state) {
    std::vector<RipFinding> ignored;
    std::vector<RipSummaryLine> summary;
    for (const RipCommand& command : ParseRipLine(line, ignored)) {
        const std::string_view code = command.Code();
        if (code == "c") state.drawingColour = command.values[0];
        if ((code == "@" || code == "T" || code == "1t") && !command.text.empty())
            summary.push_back({Shown(command.text), Visible(state.drawingColour)});
        if (code == "1U") {
            const std::string label = SplitButtonText(command.text).label;
            if (!label.empty()) summary.push_back({"[" + Shown(label) + "]", white});
        }
    }
    return summary;
}
