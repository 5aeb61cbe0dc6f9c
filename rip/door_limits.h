#pragma once
// The door's half of the screen checker: what the door's flow asks of a screen beyond valid
// RIPscrip. The door sends colour codes right before a screen and stops at a more-prompt after
// 23 lines; terminals keep drawing state across a reset; and each of the six screens has a
// part to play (the menu's host commands, the chat's text window, ...).
#include <string_view>
#include <vector>

#include "rip/format_check.h"

enum class RipScreenRole {
    Plain,   // a screen of another name: the limits every screen has
    Menu,    // tolvane.rip: host commands exactly "p" and "q", Quit resets, two text rows at the bottom
    Page,    // page.rip: a small text window at the bottom
    Chat,    // tv0.rip .. tv2.rip: a text window for the chat lines
    Ignore,  // sysop.rip: a small text window at the bottom, a region that restores the text screen
};

RipScreenRole RoleOfScreenName(std::string_view fileName);  // by the base name, in any case

std::vector<RipFinding> CheckDoorLimits(std::string_view bytes, const RipScreen& screen, RipScreenRole role);
