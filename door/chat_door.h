#pragma once
#include <string_view>

// The door's own flow from start-up to the end.
void RunChatDoor();
inline constexpr std::string_view chatDoorControlFile = "tolvane.ctl";

// The screens the flow shows, from the door's directory; a chat draws one of the three chat screens.
inline constexpr std::string_view menuScreen = "tolvane.rip";
inline constexpr std::string_view pagingScreen = "page.rip";
inline constexpr std::string_view ignoreScreen = "sysop.rip";
inline constexpr std::string_view chatScreens[] = {"tv0.rip", "tv1.rip", "tv2.rip"};
inline constexpr std::string_view doorScreens[] = {menuScreen, pagingScreen, chatScreens[0],
                                                   chatScreens[1], chatScreens[2], ignoreScreen};

#include <cstdint>
// Tests make the chat screen and the line colours repeatable.
void SeedChatDoorRandom(std::uint32_t seed);
// Tests pin each draw of a number from low to high (nullptr: the uniform draw again).
using ChatDoorDraw = int (*)(int low, int high);
void SetChatDoorDraw(ChatDoorDraw draw);
