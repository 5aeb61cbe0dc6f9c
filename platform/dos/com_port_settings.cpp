/*
 * Reads a port's variable from the environment at each call and remembers one inherited handle per
 * port. ServeComPortByHandle stores a handle only after the connected check accepts it, so
 * ConnectInheritedLineCheck has to run before it.
 */
#include "platform/dos/com_port_settings.h"

#include <cstdlib>

#include "platform/dos/com_ports.h"
#include "platform/dos/host_seams.h"
#include "platform/dos/power_on.h"

namespace {
constexpr int noHandle = -1;
InheritedLineCheck inheritedLineCheck = nullptr;
// Filled explicitly because a zeroed array would name descriptor 0, a valid handle, for each port.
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
    if (!ValidPort(com)) {
        problem = "COM" + std::to_string(com) + " is not a port of this machine";
        return false;
    }
    if (inheritedLineCheck == nullptr) {
        problem = "handle " + std::to_string(handle) + " cannot be checked: no host";
        return false;
    }
    // On refusal the check's reason goes back to the caller and the port keeps the handle it had.
    if (!inheritedLineCheck(handle, problem)) return false;
    // COM1 sits in slot 0; the port check above keeps the index within 0 to 3.
    handles[static_cast<std::size_t>(com - 1)] = handle;
    return true;
}

void ConnectInheritedLineCheck(InheritedLineCheck check) { inheritedLineCheck = check; }

int ComPortHandle(int com) { return ValidPort(com) ? handles[static_cast<std::size_t>(com - 1)] : -1; }

void ResetComPortHandles() { handles.fill(noHandle); }
