/*
 * Builds the names and texts of the COM port settings from the port number, reads the values
 * afresh from the environment, and keeps one inherited handle per port. A handle enters the table
 * only after ServeComPortByHandle has accepted it; ComPortHandle reads it back, and
 * ResetComPortHandles forgets them all without closing any.
 */
#include "platform/dos/com_port_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/dos/com_ports.h"
#include "platform/dos/power_on.h"

namespace {
constexpr int noHandle = -1;
// Filled explicitly because a zeroed array would name descriptor 0, which is a real one.
PerComPort<int> handles = [] {
    PerComPort<int> none;
    none.fill(noHandle);
    return none;
}();

bool ValidPort(int com) { return com >= 1 && com <= comPortCount; }
}  // namespace

std::string ComSettingName(int com) { return "TOLVANE_COM" + std::to_string(com); }

std::string ComSettingValue(int com) {
    const char* value = std::getenv(ComSettingName(com).c_str());
    return value != nullptr ? value : "";
}

std::string NoLineProblem(int com) {
    return "COM" + std::to_string(com) + " has no line: set " + ComSettingName(com);
}

bool ServeComPortByHandle(int com, int handle, std::string& problem) {
    const std::string name = "handle " + std::to_string(handle);
    const int descriptorFlags = handle >= 0 ? fcntl(handle, F_GETFD) : -1;
    // Ports count from 1 and the table from 0, so COM4 lands in slot 3; a port outside 1..4 must
    // be refused before that index is formed.
    if (!ValidPort(com)) {
        problem = "COM" + std::to_string(com) + " is not a port of this machine";
        return false;
    }
    if (descriptorFlags < 0) {
        problem = name + " is not open";
        return false;
    }
    // Everything the program opens itself is closed on exec; what it inherited cannot be.
    if ((descriptorFlags & FD_CLOEXEC) != 0) {
        problem = name + " is the door's own";
        return false;
    }
    struct stat info {};
    if (fstat(handle, &info) != 0 || !(S_ISSOCK(info.st_mode) || isatty(handle))) {
        problem = name + " is not a socket or a tty";
        return false;
    }
    handles[static_cast<std::size_t>(com - 1)] = handle;
    return true;
}

int ComPortHandle(int com) { return ValidPort(com) ? handles[static_cast<std::size_t>(com - 1)] : -1; }

void ResetComPortHandles() { handles.fill(noHandle); }
