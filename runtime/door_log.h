#pragma once
// The door's log for the sysop: one line per event, "2024-05-01T14:03:07 node 1 JANE CALLER:
// text", appended with one write per line, so the doors of several nodes can share one file.
// TOLVANE_LOG names the file (a host path or a DOS name); unset, it is tolvane.log in the door's
// directory; "off" keeps no log. A log that cannot be written is reported once, and the door
// carries on without it.
#include <string>
#include <string_view>

void LogEvent(std::string_view text);

// A set-up report ("ERROR: ..." and the line that details it): to the log, and to standard error
// for a board that runs the door with nobody at its local screen.
void LogReport(std::string_view report, std::string_view detail);

// Where the log goes, as the sysop should read it: a host path, or "off".
std::string LogFileName();

// For the rest of the program nothing is logged, whatever TOLVANE_LOG says: a run that only
// looks at the set-up leaves the log as it was.
void KeepLogClosed();

void ResetDoorLog();
