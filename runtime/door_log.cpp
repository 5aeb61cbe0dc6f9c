/*
 * Builds one stamped line per event and hands it to HostAppend, looking the file's name up anew
 * each time. LogReport sends its texts through LogEvent and to standard error as well. Two flags
 * silence the log, one set by the first failed write and one by KeepLogClosed, until ResetDoorLog
 * clears both.
 */
#include "runtime/door_log.h"

#include <cstdio>

#include "platform/base/host_text.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/parameters.h"
#include "platform/dos/standard_error.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"

namespace {
constexpr std::string_view logVariable = "TOLVANE_LOG";
constexpr std::string_view defaultLogName = "tolvane.log";
constexpr std::string_view noLog = "off";

bool failureReported = false;
bool keptClosed = false;

std::string LogName() {
    // A variable set to nothing counts as unset.
    const std::string name = GetEnvironment(std::string(logVariable));
    return name.empty() ? std::string(defaultLogName) : name;
}

std::string Timestamp() {
    std::uint16_t year, month, day, hour, minute, second, hundredths;
    GetClockDate(year, month, day);
    GetClockTime(hour, minute, second, hundredths);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", unsigned{year}, unsigned{month}, unsigned{day},
                  unsigned{hour}, unsigned{minute}, unsigned{second});
    return text;
}

std::string Caller() {
    // The dash keeps the caller's place in the line filled while no name is known.
    if (door.userFirstName.empty() && door.userLastName.empty()) return "-";
    std::string caller = door.userFirstName.str();
    if (!door.userLastName.empty()) caller += " " + door.userLastName.str();
    return caller;
}
}  // namespace

void LogEvent(std::string_view text) {
    const std::string name = LogName();
    // The match is exact: "OFF" would be taken as a file name.
    if (name == noLog || failureReported || keptClosed) return;
    std::string line = Timestamp() + " node " + std::to_string(door.nodeNumber) + " ";
    // An event is one line, whatever a name or message brings; the name in the letters the
    // screen shows. The events' words are the host's (paths, a page command's output).
    line += HostText(Caller());
    line += ": ";
    // CR, LF and ESC each become "?", so a text cannot begin a second line in the log.
    line += HostSafeText(text);
    line += '\n';
    std::string reason;
    if (HostAppend(name, line, reason)) return;
    // Later events return early from here on, even if the file becomes writable again.
    failureReported = true;
    const std::string report = "The log " + HostFullPath(name) + " cannot be written (" + reason +
                               "); the door goes on without it";
    StandardWriteLine(report);
    StandardErrorWriteLine(report);
}

// Report and detail are two events, each with its own stamp; standard error gets them even when
// the log is off.
void LogReport(std::string_view report, std::string_view detail) {
    LogEvent(report);
    StandardErrorWriteLine(report);
    if (detail.empty()) return;
    LogEvent(detail);
    StandardErrorWriteLine(detail);
}

std::string LogFileName() {
    const std::string name = LogName();
    // "off" is returned as it is, for HostFullPath would make a path of it.
    return name == noLog ? name : HostFullPath(name);
}

void KeepLogClosed() { keptClosed = true; }

void ResetDoorLog() {
    failureReported = false;
    keptClosed = false;
}
