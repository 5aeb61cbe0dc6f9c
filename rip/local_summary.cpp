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
    shown.append(before).append(text);
    for (auto c = shown.begin() + static_cast<std::ptrdiff_t>(before.size()); c != shown.end(); ++c)
        if (static_cast<unsigned char>(*c) < 32) *c = ' ';
    return shown.append(after);
}
}  // namespace

bool SummariseRipLine(const RipSourceLine& line, RipSummaryState& state) {
    static const RipCommandSet read = {"c", "m", "@", "1T", "1t", "T", "1U", "#"};
    bool sceneEnded = false;
    for (const RipCommand& command : ParseRipLine(line, read, state.commands)) {
        const auto& v = command.values;
        const auto drawText = [&](std::uint32_t y) {
            if (!command.text.empty()) state.words.push_back({Shown(command.text), Visible(state.drawingColour), state.x, y});
        };
        switch (RipCodeKey(command.Code())) {
            case RipCodeKey("c"): state.drawingColour = v[0]; break;
            case RipCodeKey("m"): state.x = v[0], state.y = v[1]; break;
            case RipCodeKey("@"):
                state.x = v[0], state.y = v[1];
                drawText(state.y);
                break;
            case RipCodeKey("T"): drawText(state.y); break;
            case RipCodeKey("1T"): state.x = v[0], state.y = v[1], state.regionTextLine = 0; break;
            case RipCodeKey("1t"): drawText(state.y + regionLineHeight * state.regionTextLine++); break;
            case RipCodeKey("1U"):
                if (const std::string_view label = SplitButtonText(command.text).label; !label.empty())
                    state.words.push_back({Shown(label, "[", "]"), white, v[0], v[1]});
                break;
            case RipCodeKey("#"): sceneEnded = true; break;
        }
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
