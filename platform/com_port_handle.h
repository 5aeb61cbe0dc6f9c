#pragma once
// A board that runs the door on a caller's connection of its own hands the door the connection's
// open handle and names it in its drop file. The program then serves a COM port by that handle:
// the port's serial card and the FOSSIL driver use it as they use a line the sysop named.
#include <string>

// The sysop named a line for the port (TOLVANE_COMn); such a line wins over any handle.
bool ComPortLineNamed(int comPort);
std::string ComPortLineVariable(int comPort);  // the variable's name, for the sysop

// Serves the port by the handle when it is a socket or a terminal that the program was handed
// (not one of its own files). False, with the reason for the sysop, when it is none of those.
bool ServeComPortByHandle(int comPort, int handle, std::string& problem);
