#pragma once
// CHATSTYLE LINES: each side types into a line of its own. A finished line appears on both
// screens as "Name: text" in that side's colour, and the other side's unfinished line is drawn
// again beneath it, so lines never mix however both type. The caller's screen shows the caller's
// own line being typed, the sysop's screens (the local one and every console attached) the sysop's.
#include <string_view>

// Who said a finished line, in the letters of the screen.
struct ChatSpeaker {
    bool caller;
    std::string_view name;
};
using ChatLineHeard = void (*)(const ChatSpeaker& speaker, std::string_view text);

// The chat until one side's finished line is exactly "x"; each finished line, that one too, is
// handed to heard. Returns whether the caller ended it.
bool ChatInLines(ChatLineHeard heard);

// The name each side's lines carry ("JANE", the sysop's first name, or a word for either).
std::string_view ChatName(bool caller);
