/*
 * Reports a wrong set-up on the local screen, in the log and in the door's status, and keeps each
 * report in a list that lives until it is reset. The public calls share one routine and differ in
 * whether they wait and whether the program ends afterwards.
 */
#include "runtime/setup_report.h"

#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_log.h"
#include "runtime/door_status.h"

namespace {
constexpr std::uint16_t errorPauseMs = 2000;
constexpr std::string_view bells = "\a\a";

std::vector<std::string> reports;

void Report(std::string_view message, std::string_view detail, bool pause) {
    StandardWrite(bells);
    const std::string report = "ERROR: " + std::string(message);
    StandardWriteLine(report);
    if (!detail.empty()) StandardWriteLine(detail);
    StandardWrite(bells);
    LogReport(report, detail);
    NoteErrorReport(report);
    // With no detail the entry has no line end: message "X" is kept as "ERROR: X".
    reports.push_back(detail.empty() ? report : report + "\n" + std::string(detail));
    if (pause) DelayMs(errorPauseMs);
}
}  // namespace

void ConfigError(std::string_view message, std::string_view detail) { Report(message, detail, true); }
void ConfigReport(std::string_view message, std::string_view detail) { Report(message, detail, false); }

void AbortWithError(std::string_view message, std::string_view detail) {
    ConfigError(message, detail);
    EndProgram(0);
}

const std::vector<std::string>& SetUpReports() { return reports; }
void ResetSetUpReports() { reports.clear(); }
