#include "platform/host/terminal_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/host/host_line_setting.h"
#include "platform/pc/com_lines.h"

namespace {
const dev_t controllingTerminalAlias = makedev(5, 0);  // /dev/tty on Linux

bool IsDevice(const struct stat& info, dev_t device) { return S_ISCHR(info.st_mode) && info.st_rdev == device; }

bool DescriptorIsDevice(int fd, dev_t device) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && IsDevice(info, device);
}

// The device a path names; the controlling terminal's alias (/dev/tty, under any name) stands
// for the terminal behind it.
bool PathIsDevice(const std::string& path, dev_t device) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    if (info.st_rdev != controllingTerminalAlias) return info.st_rdev == device;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    dev_t behind{};
    const bool found = TerminalDevice(fd, behind);
    ::close(fd);
    return found && behind == device;
}
}  // namespace

bool TerminalDevice(int ttyFd, dev_t& device) {
#ifdef TIOCGDEV
    // /dev/tty itself is only an alias; the kernel names the terminal behind it.
    unsigned int number = 0;
    if (::ioctl(ttyFd, TIOCGDEV, &number) == 0) {
        device = static_cast<dev_t>(number);
        return true;
    }
#endif
    // Elsewhere: one of the standard descriptors that is this session's terminal.
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat info {};
        if (::isatty(fd) && ::tcgetsid(fd) == ::getsid(0) && ::fstat(fd, &info) == 0) {
            device = info.st_rdev;
            return true;
        }
    }
    return false;
}

bool LineSettingUsesDevice(std::string_view text, dev_t device) {
    HostLineSetting line;
    std::string error;
    if (!ParseHostLineSetting(text, line, error)) return false;
    switch (line.kind) {
        case HostLineKind::Stdio:
            return DescriptorIsDevice(STDIN_FILENO, device) || DescriptorIsDevice(STDOUT_FILENO, device);
        case HostLineKind::Fd: return DescriptorIsDevice(line.fd, device);
        case HostLineKind::Tty: return PathIsDevice(line.path, device);
        default: return false;  // no line, or a socket
    }
}

bool CallerLineUsesDevice(dev_t device) {
    for (int comPort = 1; comPort <= comPortCount; ++comPort)
        if (LineSettingUsesDevice(HostLineValue(comPort), device)) return true;
    return false;
}
