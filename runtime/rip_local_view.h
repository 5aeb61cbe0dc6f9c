#pragma once
// The sysop's view of a screen file as it plays: RIP lines ("!|" at the left margin, with their
// continuations) show as their words, every other byte goes through the local ANSI interpreter
// as it comes. The caller's bytes are not touched here.
#include <cstdint>

#include "ansi/local_ansi.h"
#include "rip/local_summary.h"
#include "rip/rip_lines.h"

struct RipLocalView {
    RipLineSplitter splitter;
    RipSummaryState summary;

    // Most bytes of a file stand in the middle of a text line (straight to the interpreter, after
    // a scene's words if any wait), or inside a RIP line (shown as its words once it ends).
    void Feed(std::uint8_t byte) {
        if (splitter.TakePlainText(byte)) {
            if (!summary.words.empty()) ShowWords();
            LocalAnsiWriteChar(byte);
        } else if (!splitter.TakeRipByte(byte)) {
            FeedStep(byte);
        }
    }
    void Finish();  // at the end of the file

private:
    void FeedStep(std::uint8_t byte);
    void Show(const RipLineSplitter::Step& step, bool fileEnds);
    void ShowWords();  // the scene's words so far, before text of the file or at the scene's end
};
