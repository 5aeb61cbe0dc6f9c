#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads the control file into the board set-up of DoorState, then applies the command line.
// Ends the program itself on a missing file or an invalid BBSTYPE or STATUS value.
void ReadControlFile(std::string_view fileName);

// Two bells, "ERROR: " + message, then the detail (what was looked for, and where) on a line of
// its own when given, two bells, a 2-second wait. The local screen, the log and, when nobody
// watches the local screen, standard error.
void ConfigError(std::string_view message, std::string_view detail = {});
// The same report without the wait, for an end that must come at once.
void ConfigReport(std::string_view message, std::string_view detail = {});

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

// Every ConfigError report since the program started, the detail after a line end.
const std::vector<std::string>& SetUpReports();

void ResetControlFile();
