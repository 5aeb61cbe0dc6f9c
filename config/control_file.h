#pragma once
#include <string_view>

// Reads the control file into the board set-up of DoorState, then applies the command line.
// Ends the program itself on a missing file or an invalid BBSTYPE or STATUS value.
void ReadControlFile(std::string_view fileName);

// Two bells, "ERROR: " + message, two bells, a 2-second wait; the local screen only.
void ConfigError(std::string_view message);

// The exit code when neither control file can be opened.
inline constexpr int missingControlFileExitCode = 1;
