#pragma once
// A whole session read the way a strict RIP terminal reads it: the bytes the door sent, the
// flow's own colour codes and text among them, split into scenes (each up to its RIP_NO_MORE).
// It finds what goes wrong from one screen to the next: RIP source that lands in the middle of
// a line and is shown as text, a scene that starts without a reset, drawing state left over from
// before the last reset, and buttons of an earlier scene still live.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rip/ripscrip.h"

struct RipSessionScene {
    RipPosition at;  // its first command, in the stream's lines
    bool startsWithReset = false;
    bool ended = false;                      // reached its RIP_NO_MORE
    bool textWindowSet = false;              // by this scene, after its reset
    std::array<std::uint32_t, 6> textWindow{};  // in force at its end: x0 y0 x1 y1 wrap size
    bool lineStyleSet = false;               // by this scene, after its reset
    std::uint32_t lineThickness = 1;         // in force at its end
    std::vector<std::string> liveHostCommands;  // of the live buttons and regions at its end, oldest first
};

struct RipSession {
    std::vector<RipSessionScene> scenes;
    std::vector<RipFinding> findings;  // the session's faults as door findings, bad commands as format ones
    bool endsWithReset = false;  // a reset alone after the last scene: the terminal is left clean
};

RipSession ReadRipSession(std::string_view bytes);

// Control characters spelt out ("ESC[30m"), for messages about text bytes.
std::string VisibleBytes(std::string_view bytes);
