#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/setup_report.h"

// Reads the control file into the board set-up of DoorState, then applies the command line.
// Ends the program itself on a missing file or an invalid BBSTYPE or STATUS value.
void ReadControlFile(std::string_view fileName);

// The BBSTYPE word of a board type (the last of its words: DOORSYS, RBBS), or "unknown".
std::string_view BoardTypeWord(std::uint8_t boardType);

// The exit code when neither control file can be opened.
inline constexpr int missingControlFileExitCode = 1;

// What the last ReadControlFile found: the host path of the file it read and its line ends
// (lineEnd bits).
struct ControlFileFindings {
    std::string fileName;
    std::uint8_t lineEnds = 0;
};
const ControlFileFindings& LastControlFile();

void ResetControlFile();
