#pragma once
// `tolvane --check-screen [--format] FILE...`: a sysop's own screens run through both halves of
// the checker, each finding with its file, line, column and half.
#include <string>
#include <string_view>
#include <vector>

#include "rip/ripscrip.h"

// The findings for one screen: the format half first, then the door's half (left out with
// formatOnly), each in the order of their positions. The door's part for the screen comes from
// its file name (tolvane.rip is the menu, and so on).
std::vector<RipFinding> CheckScreen(std::string_view bytes, std::string_view fileName, bool formatOnly);

// "FILE:LINE:COLUMN: format: message", "FILE:LINE:COLUMN: format: warning: message"
std::string DescribeFinding(std::string_view fileName, const RipFinding& finding);

// Whether the findings refuse the screen: any of them for the door's own screens, the format's
// errors alone for art made for other boards (formatOnly), which may lean on the terminal.
bool RefusesScreen(const std::vector<RipFinding>& findings, bool formatOnly);

// For a screen file the door shows: "" when it passes both halves, or what is wrong with it,
// "cannot be opened" or its first finding as "FILE:LINE:COLUMN: door: message".
std::string ScreenFileProblem(std::string_view fileName);

// The command itself, with the arguments after "--check-screen", reporting on standard output.
// Exit code 0 when every file passed, 1 when any has a finding, 2 when a file cannot be read (or
// none was named).
int RunScreenCheck(int argc, char** argv);
