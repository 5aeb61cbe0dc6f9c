#pragma once
// What the program's environment says about each COM port (1..4), and the handles a board passed
// for a caller's line.
//
// TOLVANE_COM1 .. TOLVANE_COM4 name each port's line and its card's jumpers. A board that runs
// the door on a connection of its own instead leaves the connection open for the program, as an
// inherited handle, and names the handle in its drop file; the program then serves a COM port by
// that handle, and the machine's line for the port uses it when no variable names the line.
#include <string>

std::string ComSettingName(int com);
std::string ComSettingValue(int com);  // empty when unset
// "COM1 has no line: set TOLVANE_COM1": what the sysop reads for a port nothing names.
std::string NoLineProblem(int com);

// Serves the port by the handle when the host finds it a line the program inherited (a socket or
// a terminal, not one of its own files; platform/dos/host_seams.h). False, with the reason for the
// sysop, when it is none of those or no host can tell.
bool ServeComPortByHandle(int com, int handle, std::string& problem);
int ComPortHandle(int com);  // -1: none
