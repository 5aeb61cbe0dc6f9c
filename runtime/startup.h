/*
 * Declares the start-up entry points; the control file is given by name.
 */
#pragma once
#include <string_view>

void StartUp(std::string_view controlFileName);
void OpenLine();
void DoorExitHandler();
