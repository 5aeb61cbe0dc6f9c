#pragma once
// What the sysop's local text screen shows for a RIP scene instead of its source: the scene's
// words, one a line, in the order the caller reads them, so the sysop can read what the caller
// is shown.
#include <cstdint>
#include <string>
#include <vector>

#include "rip/ripscrip.h"

struct RipSummaryLine {
    std::string text;
    int colour;            // PC text colour 1..15
    std::uint32_t x, y;    // where the scene draws it
};

// Carried from line to line: the drawing colour and position the texts are drawn with, and the
// scene's words so far.
struct RipSummaryState {
    std::uint32_t drawingColour = 15;
    std::uint32_t x = 0, y = 0;
    std::uint32_t regionTextLine = 0;  // RIP_REGION_TEXT lines since RIP_BEGIN_TEXT
    std::vector<RipSummaryLine> words;
    // The last line's commands, kept so that the next line reuses their storage.
    std::vector<RipCommand> commands;
};

// Takes the line's texts drawn (RIP_TEXT, RIP_TEXT_XY, RIP_REGION_TEXT) in their drawing colour,
// and its button labels as "[label]", into the scene's words. Commands the line cannot be read
// up to are left out. True when the line ends the scene (RIP_NO_MORE).
bool SummariseRipLine(const RipSourceLine& line, RipSummaryState& state);

// The scene's words so far, top to bottom and left to right on the caller's screen, a text and
// its shadow drawn a few pixels off as one; the state starts a new scene.
std::vector<RipSummaryLine> TakeSceneWords(RipSummaryState& state);
