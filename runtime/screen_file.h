#pragma once
// Probing the caller's terminal for RIP, and showing screen files with the more-prompt.
#include <string_view>

bool DetectRip();
void ShowScreenFile(std::string_view name);
bool FileExists(std::string_view name);
