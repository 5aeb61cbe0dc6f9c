#pragma once
// The reports of a set-up that is wrong (a control file, a drop file, a line), which the door's
// start and every reader share.
#include <string>
#include <string_view>
#include <vector>

// Two bells, "ERROR: " + message, then the detail (what was looked for, and where) on a line of
// its own when given, two bells, a 2-second wait. The local screen, the log and, when nobody
// watches the local screen, standard error.
void ConfigError(std::string_view message, std::string_view detail = {});
// The same report without the wait, for an end that must come at once.
void ConfigReport(std::string_view message, std::string_view detail = {});
// The report, then the detail on a line of its own when given, and the end of the program.
[[noreturn]] void AbortWithError(std::string_view message, std::string_view detail = {});

// Every report since the program started, the detail after a line end.
const std::vector<std::string>& SetUpReports();
void ResetSetUpReports();
