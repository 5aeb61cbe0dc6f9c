#pragma once
#include <cstdint>
#include <string>
#include <string_view>

void StartUp(std::string_view controlFileName);
// What a start takes before it reads its files: node 1, no /R, the built-in port table.
void TakeBuiltInSetUp();
// The driver the control file chose for the caller's line: the FOSSIL or the door's own.
void SelectLineDriver();
void OpenLine();
// A graphics mode in words: "ANSI", "RIP".
std::string GraphicsName(std::uint8_t mode);
void DoorExitHandler();
