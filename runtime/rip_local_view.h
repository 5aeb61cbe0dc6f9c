#pragma once
// The sysop's view of a screen file as it plays: RIP lines ("!|" at the left margin, with their
// continuations) show as their words, every other byte goes through the local ANSI interpreter
// as it comes. The caller's bytes are not touched here.
#include <cstdint>

#include "rip/local_summary.h"
#include "rip/rip_lines.h"

struct RipLocalView {
    RipLineSplitter splitter;
    RipSummaryState summary;

    void Feed(std::uint8_t byte);
    void Finish();  // at the end of the file
};
