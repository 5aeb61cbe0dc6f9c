/*
 * Tells whether a given terminal is also one that a COM line is set to use. TerminalDevice turns
 * an open descriptor into a device number, and CallerLineUsesDevice compares that number with what
 * each TOLVANE_COMn setting names. Because device numbers are compared rather than paths, two
 * names for one terminal still match.
 */
#include "platform/terminal_device.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <string>

namespace {
constexpr std::array<const char*, 4> comVariables = {"TOLVANE_COM1", "TOLVANE_COM2", "TOLVANE_COM3",
                                                     "TOLVANE_COM4"};
static_assert(comVariables.size() == 4);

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
        // Being a tty is not enough: its session must be our own, which makes it our controlling
        // terminal.
        if (::isatty(fd) && ::tcgetsid(fd) == ::getsid(0) && ::fstat(fd, &info) == 0) {
            device = info.st_rdev;
            return true;
        }
    }
    return false;
}

bool LineSettingUsesDevice(std::string_view setting, dev_t device) {
    // The card options after the first comma play no part here: "fd:3,irq=5" is compared as
    // "fd:3".
    setting = setting.substr(0, setting.find(','));
    if (setting == "stdio") return DescriptorIsDevice(STDIN_FILENO, device) || DescriptorIsDevice(STDOUT_FILENO, device);
    if (setting.starts_with("fd:")) {
        int fd = -1;
        const std::string_view number = setting.substr(3);
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
        // from_chars accepts a minus sign, so "fd:-1" parses and only the range test rejects it;
        // "fd:3x" fails because text is left over.
        return error == std::errc{} && end == number.data() + number.size() && fd >= 0 &&
               DescriptorIsDevice(fd, device);
    }
    if (setting.starts_with("/")) {
        struct stat info {};
        // The view may end at a comma inside a longer string, so stat gets a terminated copy.
        return ::stat(std::string(setting).c_str(), &info) == 0 && IsDevice(info, device);
    }
    return false;  // listen: and connect: are sockets
}

bool CallerLineUsesDevice(dev_t device) {
    for (const char* variable : comVariables)
        if (const char* setting = std::getenv(variable); setting != nullptr && LineSettingUsesDevice(setting, device))
            return true;
    return false;
}
