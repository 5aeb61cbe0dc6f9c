#pragma once
// The RIPscrip half of the screen checker: a whole file read as a terminal reads it, every
// command checked against RIPscrip 1.54 (framing, MegaNums, fields and ranges, continuations,
// escapes, the end of the scene). Valid art from any board passes.
#include <string>
#include <string_view>
#include <vector>

#include "rip/ripscrip.h"

struct RipTextLine {
    RipPosition at;
    std::string text;  // without its line end
};

struct RipScreen {
    std::vector<RipCommand> commands;
    std::vector<RipSourceLine> ripLines;  // the command lines as the terminal joined them
    std::vector<RipTextLine> textLines;   // non-empty lines that are text for the text window
    std::vector<RipFinding> findings;     // format findings only
};

RipScreen ReadRipScreen(std::string_view bytes);
