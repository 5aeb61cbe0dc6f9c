#pragma once
// What the sysop's local text screen shows for a RIP line instead of its source: the scene's
// words, one a line, so the sysop can read what the caller is shown.
#include <cstdint>
#include <string>
#include <vector>

#include "rip/ripscrip.h"

struct RipSummaryLine {
    std::string text;
    int colour;  // PC text colour 1..15
};

// Carried from line to line: the drawing colour the texts are drawn in.
struct RipSummaryState {
    std::uint32_t drawingColour = 15;
};

// Texts drawn (RIP_TEXT, RIP_TEXT_XY, RIP_REGION_TEXT) in their drawing colour, and button labels
// as "[label]". Commands the line cannot be read up to are left out.
std::vector<RipSummaryLine> SummariseRipLine(const RipSourceLine& line, RipSummaryState& state);
