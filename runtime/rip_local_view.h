#pragma once
// The sysop's view of a screen file as it plays: RIP lines ("!|" at the left margin, with their
// continuations) show as their words, every other byte goes through the local ANSI interpreter
// as it comes. The caller's bytes are not touched here.
#include <cassert>
#include <cstdint>

#include "ansi/local_ansi.h"
#include "rip/local_summary.h"
#include "rip/rip_lines.h"

struct RipLocalView {
    RipLineSplitter splitter;
    RipSummaryState summary;

    // Most bytes of a file stand in the middle of a text line (straight to the interpreter), or
    // inside a RIP line (shown as its words once it ends). No words wait in the middle of a text
    // line: they come at a RIP line's end, which leaves the splitter at the margin, and the text
    // byte that moves it on is a step, which shows them first.
    void Feed(std::uint8_t byte) {
        if (splitter.TakePlainText(byte)) {
            assert(summary.words.empty() && "a scene's words are shown before the text after them");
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
