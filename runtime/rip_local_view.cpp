/*
 * Turns the splitter's steps into local output. Words of a RIP scene gather in the summary and are
 * shown before following text, at the scene's end or at the file's end, whichever comes first.
 */
#include "runtime/rip_local_view.h"

#include "ansi/local_ansi.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"

namespace {
constexpr int blinking = 16;  // added to a colour for SetTextColor
}  // namespace

void RipLocalView::ShowWords() {
    const std::vector<RipSummaryLine> lines = TakeSceneWords(summary);
    if (lines.empty()) return;
    // The file's own colours go on after the summary as if it had not been there.
    const std::uint8_t saved = TextAttribute();
    if (CursorX() != 1) StandardWriteLine();
    for (const RipSummaryLine& line : lines) {
        if (door.localColor) SetTextColor(line.colour);
        StandardWriteLine(line.text);
    }
    // The attribute byte keeps blink in a bit of its own, while SetTextColor takes it as 16 added:
    // blinking light red goes back as 12 + 16 = 28.
    SetTextColor((saved & attr::foregroundMask) + ((saved & attr::blink) != 0 ? blinking : 0));
    SetTextBackground((saved & attr::backgroundMask) >> 4);
}

void RipLocalView::FeedStep(std::uint8_t byte) { Show(splitter.Feed(byte), false); }

void RipLocalView::Finish() { Show(splitter.Finish(), true); }

void RipLocalView::Show(const RipLineSplitter::Step& step, bool fileEnds) {
    if (step.textCount > 0) ShowWords();
    for (int i = 0; i < step.textCount; ++i) LocalAnsiWriteChar(step.text[i]);
    const bool sceneEnded = step.lineDone && SummariseRipLine(splitter.Line(), summary);
    if (sceneEnded || fileEnds) ShowWords();
}
