#pragma once
// Which host device is the process's controlling terminal, and whether the caller's line is on
// it: the sysop's terminal is drawn only where it cannot mix with what the caller receives.
#include <sys/types.h>

#include <string_view>

// The device number of the terminal behind ttyFd (an open /dev/tty), or false.
bool TerminalDevice(int ttyFd, dev_t& device);

// A TOLVANE_COMn setting ("stdio", "fd:N", a device path, a socket form, ",telnet" after it)
// that puts the caller's line on the character device.
bool LineSettingUsesDevice(std::string_view setting, dev_t device);

// The line of any COM port (its TOLVANE_COMn, or the handle a board passed) is on the device.
bool CallerLineUsesDevice(dev_t device);
