/*
 * Checks that a descriptor a board handed over is open, is not marked close-on-exec and is a
 * socket or a terminal, and only then records it for the COM port; a refusal puts its reason in
 * problem and records nothing.
 */
#include "platform/com_port_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host_line_setting.h"

bool ComPortLineNamed(int comPort) { return !HostLineVariableValue(comPort).empty(); }

std::string ComPortLineVariable(int comPort) { return HostLineVariableName(comPort); }

bool ServeComPortByHandle(int comPort, int handle, std::string& problem) {
    const std::string name = "handle " + std::to_string(handle);
    // A negative handle never reaches fcntl and is reported just as a closed one is.
    const int descriptorFlags = handle >= 0 ? fcntl(handle, F_GETFD) : -1;
    if (descriptorFlags < 0) {
        problem = name + " is not open";
        return false;
    }
    // Everything the program opens itself is closed on exec; what it was handed cannot be.
    if ((descriptorFlags & FD_CLOEXEC) != 0) {
        problem = name + " is the door's own";
        return false;
    }
    struct stat info {};
    if (fstat(handle, &info) != 0 || !(S_ISSOCK(info.st_mode) || isatty(handle))) {
        problem = name + " is not a socket or a tty";
        return false;
    }
    SetHandedLine(comPort, handle);
    return true;
}
