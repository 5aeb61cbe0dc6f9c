// A sysop's own screen through the checker, and any bytes read as a session: whatever the input,
// both halves and the session reader end, and every finding stands where the input has a line.
// The first byte picks the screen's part (by its file name); the rest is the file. The sysop's
// summary of it holds, and a parse that takes only some commands reads them as the full one.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "rip/local_summary.h"
#include "rip/rip_lines.h"
#include "rip/rip_session.h"
#include "rip/screen_check.h"

namespace {
constexpr auto names = std::to_array<std::string_view>(
    {"tolvane.rip", "page.rip", "tv0.rip", "sysop.rip", "other.rip"});

bool WithinInput(const RipFinding& finding, int lines) {
    return finding.at.line >= 1 && finding.at.line <= lines && finding.at.column >= 1;
}

bool SameCommand(const RipCommand& a, const RipCommand& b) {
    return a.info == b.info && a.at.line == b.at.line && a.at.column == b.at.column && a.values == b.values &&
           a.text == b.text && a.bareBangs.size() == b.bareBangs.size();
}

// A reader that takes some commands gets each as the full parse reads it, and no other.
bool TakenAsFullyParsed(const RipSourceLine& line) {
    static const RipCommandSet taken = {"c", "@", "T", "1U", "P", "#"};
    static const auto takenCodes = std::to_array<std::string_view>({"c", "@", "T", "1U", "P", "#"});
    std::vector<RipFinding> findings;
    std::vector<RipCommand> full;
    for (RipCommand& c : ParseRipLine(line, findings))
        if (std::ranges::find(takenCodes, c.Code()) != takenCodes.end()) full.push_back(std::move(c));
    std::vector<RipCommand> storage;
    const std::span<const RipCommand> some = ParseRipLine(line, taken, storage);
    return std::ranges::equal(full, some, SameCommand);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view name = names[data[0] % names.size()];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    RipPositionCounter counter;
    for (char c : bytes) counter.Advance(static_cast<std::uint8_t>(c));
    const int lines = counter.here.line;

    const auto all = CheckScreen(bytes, name, false);
    const auto formatOnly = CheckScreen(bytes, name, true);
    FUZZ_CHECK(formatOnly.size() <= all.size());
    bool doorSeen = false;
    for (const RipFinding& f : all) {
        FUZZ_CHECK(WithinInput(f, lines));
        FUZZ_CHECK(!(doorSeen && f.half == RipHalf::Format));  // the format half comes first
        doorSeen = doorSeen || f.half == RipHalf::Door;
    }
    for (const RipFinding& f : ReadRipSession(bytes).findings) FUZZ_CHECK(WithinInput(f, lines));

    // The sysop's view of the same bytes: every RIP line summarised, none longer than its line.
    RipLineSplitter splitter;
    RipSummaryState state;
    for (char c : bytes) {
        if (!splitter.Feed(static_cast<std::uint8_t>(c)).lineDone) continue;
        FUZZ_CHECK(TakenAsFullyParsed(splitter.Line()));
        SummariseRipLine(splitter.Line(), state);
        for (const RipSummaryLine& line : TakeSceneWords(state))
            FUZZ_CHECK(line.text.size() <= splitter.Line().text.size() + 2 && line.colour >= 1 && line.colour <= 15);
    }
    return 0;
}
