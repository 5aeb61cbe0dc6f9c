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

// What the last ReadControlFile found: the host path of the file it read, its line ends
// (lineEnd bits), and the lines it ignored for a first word that is no keyword.
struct UnknownControlLine {
    int line;
    std::string keyword;  // upper case, as read
};
struct ControlFileFindings {
    std::string fileName;
    std::uint8_t lineEnds = 0;
    std::vector<UnknownControlLine> unknownLines;
};

// Why a control-file line was ignored, for the sysop: "BBSTYP is no keyword of this door", or
// the byte-order mark before a keyword.
std::string DescribeUnknownLine(const UnknownControlLine& unknown);
const ControlFileFindings& LastControlFile();

void ResetControlFile();
