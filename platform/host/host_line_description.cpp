/*
 * Puts a COM port's line and serial card into words for a set-up check. DescribeHostLine reads the
 * card's base and IRQ from the port's setting text, has the line parsed separately, and passes the
 * result to Words for phrasing. Descriptors and devices are examined by status calls at that
 * moment, so a later call can answer differently.
 */
#include "platform/host/host_line_description.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos/com_port_settings.h"
#include "platform/dos/com_ports.h"
#include "platform/host/host_line_setting.h"
#include "platform/pc/serial_cards.h"

namespace {
// What a descriptor is right now, looked at without reading or writing it.
std::string DescriptorKind(int fd) {
    struct stat info {};
    // A negative or closed number fails here and gets a phrase, not an error.
    if (::fcntl(fd, F_GETFD) < 0 || ::fstat(fd, &info) != 0) return "not open now";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    if (::isatty(fd)) return "a tty";
    return "neither a socket nor a tty";
}

std::string Words(const HostLineSetting& setting) {
    const std::string telnet = setting.telnet ? ", speaking telnet" : "";
    switch (setting.kind) {
        case HostLineKind::Unset: return "";
        case HostLineKind::Stdio: return "the door's standard input and output" + telnet;
        case HostLineKind::Fd:
            return "descriptor " + std::to_string(setting.fd) + " (" + DescriptorKind(setting.fd) + ")" + telnet;
        case HostLineKind::Listen:
            return "waits for one caller on " + (setting.host.empty() ? std::string("127.0.0.1") : setting.host) +
                   ":" + (setting.port == 0 ? std::string("any free port") : std::to_string(setting.port)) + telnet;
        case HostLineKind::Connect: return "calls " + setting.host + ":" + std::to_string(setting.port) + telnet;
        case HostLineKind::Tty: {
            struct stat device {};
            // The device is not opened, which could raise its modem lines; a regular file at the
            // path counts as no device.
            const bool present = ::stat(setting.path.c_str(), &device) == 0 && S_ISCHR(device.st_mode);
            return "the serial device " + setting.path + (present ? "" : " (no such device now)");
        }
    }
    return "";
}
}  // namespace

ComLineDescription DescribeHostLine(int com) {
    ComLineDescription description;
    if (com < 1 || com > comPortCount) {
        description.problem = "COM" + std::to_string(com) + " is not a port of this machine";
        return description;
    }
    const std::string variable = ComSettingName(com);
    const std::string setting = ComSettingValue(com);
    const CardJumpers jumpers = ReadCardJumpers(com, setting.c_str());
    description.cardBase = jumpers.base;
    description.cardIrq = jumpers.irq;
    const std::string value = HostLineValue(com);
    // The variable wins over a drop file handle; with neither, the text stays empty.
    description.setting = !setting.empty() ? variable + "=" + setting
                          : !value.empty() ? "handle " + std::to_string(ComPortHandle(com)) + " of the drop file"
                                           : "";
    HostLineSetting line;
    // When parsing fails, the line stays empty and the card fields remain filled.
    if (ComPortLineSetting(com, line, description.problem)) description.line = Words(line);
    return description;
}

