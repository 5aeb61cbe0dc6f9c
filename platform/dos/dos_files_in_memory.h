#pragma once
// Tests and fuzzing only: DOS names served from memory instead of the host's files, so that a run
// touches no disk. While it is on, every file the program opens or appends to is one of these,
// found by its DOS name as given (letter case ignored, "/" taken as "\"); the program itself never
// includes this header.
#include <string_view>

void ServeDosFilesFromMemory(bool on);
void PutMemoryFile(std::string_view dosName, std::string_view bytes);
void ClearMemoryFiles();
