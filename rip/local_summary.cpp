#include "rip/local_summary.h"

#include <algorithm>

namespace {
constexpr int lightGrey = 7;
constexpr std::uint32_t shadowOffset = 3;  // pixels between a text and its drop shadow
constexpr std::uint32_t regionLineHeight = 8;
constexpr int white = 15;

// Black text is drawn on a coloured face in the scene; on the sysop's black screen it would vanish.
int Visible(std::uint32_t colour) { return colour == 0 || colour > 15 ? lightGrey : static_cast<int>(colour); }

// Control characters would move the cursor or beep on the local screen.
std::string Shown(std::string_view text, std::string_view before = {}, std::string_view after = {}) {
    std::string shown;
    shown.reserve(before.size() + text.size() + after.size());
    shown.append(before);
    for (char c : text) shown.push_back(static_cast<unsigned char>(c) < 32 ? ' ' : c);
    shown.append(after);
    return shown;
}
}  // namespace

bool SummariseRipLine(const RipSourceLine& line, RipSummaryState& state) {
    static const RipCommandSet read = {"c", "m", "@", "1T", "1t", "T", "1U", "#"};
    bool sceneEnded = false;
    for (const RipCommand& command : ParseRipLine(line, read, state.commands)) {
        const std::string_view code = command.Code();
        const auto& v = command.values;
        if (code == "c") state.drawingColour = v[0];
        if (code == "m" || code == "@") state.x = v[0], state.y = v[1];
        if (code == "1T") state.x = v[0], state.y = v[1], state.regionTextLine = 0;
        if (code == "1t") {
            if (!command.text.empty())
                state.words.push_back({Shown(command.text), Visible(state.drawingColour), state.x,
                                       state.y + regionLineHeight * state.regionTextLine});
            ++state.regionTextLine;
        }
        if ((code == "@" || code == "T") && !command.text.empty())
            state.words.push_back({Shown(command.text), Visible(state.drawingColour), state.x, state.y});
        if (code == "1U") {
            const std::string_view label = SplitButtonText(command.text).label;
            if (!label.empty()) state.words.push_back({Shown(label, "[", "]"), white, v[0], v[1]});
        }
        sceneEnded = sceneEnded || code == "#";
    }
    return sceneEnded;
}

std::vector<RipSummaryLine> TakeSceneWords(RipSummaryState& state) {
    // A shadow is drawn first and the text over it: the text's own colour is the one kept.
    std::vector<RipSummaryLine> once;
    once.reserve(state.words.size());
    for (auto word = state.words.rbegin(); word != state.words.rend(); ++word) {
        const bool shadowed = std::ranges::any_of(once, [&](const RipSummaryLine& kept) {
            const auto near = [](std::uint32_t a, std::uint32_t b) { return std::max(a, b) - std::min(a, b) <= shadowOffset; };
            return kept.text == word->text && near(kept.x, word->x) && near(kept.y, word->y);
        });
        if (!shadowed) once.push_back(std::move(*word));
    }
    state.words.clear();  // its storage kept for the next scene
    std::ranges::reverse(once);
    // Each into place after those above it or level and left of it: the drawing order stays
    // among equals, with no storage taken as a stable sort would.
    const auto above = [](const RipSummaryLine& a, const RipSummaryLine& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; };
    for (auto next = once.begin(); next != once.end(); ++next)
        std::rotate(std::upper_bound(once.begin(), next, *next, above), next, next + 1);
    return once;
}
