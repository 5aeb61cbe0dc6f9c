#pragma once
#include <string_view>

// The door's own flow from start-up to the end.
void RunChatDoor();
inline constexpr std::string_view chatDoorControlFile = "tolvane.ctl";

#include <cstdint>
// Tests make the chat screen and the line colours repeatable.
void SeedChatDoorRandom(std::uint32_t seed);
// Tests pin each draw of a number from low to high (nullptr: the uniform draw again).
using ChatDoorDraw = int (*)(int low, int high);
void SetChatDoorDraw(ChatDoorDraw draw);
