#include "platform/host/terminal_device.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/host/host_line_setting.h"

namespace {
constexpr int comPorts = 4;

bool IsDevice(const struct stat& info, dev_t device) { return S_ISCHR(info.st_mode) && info.st_rdev == device; }

bool DescriptorIsDevice(int fd, dev_t device) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && IsDevice(info, device);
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
        case HostLineKind::Tty: {
            struct stat info {};
            return ::stat(line.path.c_str(), &info) == 0 && IsDevice(info, device);
        }
        default: return false;  // no line, or a socket
    }
}

bool CallerLineUsesDevice(dev_t device) {
    for (int comPort = 1; comPort <= comPorts; ++comPort)
        if (LineSettingUsesDevice(HostLineValue(comPort), device)) return true;
    return false;
}
