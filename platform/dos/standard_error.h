#pragma once
// DOS standard error (handle 2). A board that runs the door without a terminal often keeps what
// the door writes there, so reports the local screen shows are copied to it. Where the lines go
// is the host's business (platform/dos/host_seams.h): its sink never writes onto the caller's line
// or into the terminal the sysop's screen is drawn on. Until it connects, and in tests, lines go
// nowhere.
#include <string_view>

void StandardErrorWriteLine(std::string_view text);


// Whole lines at once for a trace, which must never hold the program up: written only if they go
// without waiting. False when they did not all go (a full pipe, nowhere to go).
bool StandardErrorTryWrite(std::string_view lines);

// Whether standard error leads anywhere at all: the host says no when it is the caller's line or
// the terminal the sysop's screen is drawn on (a pipe that is full for now still leads somewhere).
// Until the host connects its answer, yes.
bool StandardErrorLeadsSomewhere();
