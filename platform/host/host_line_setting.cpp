/*
 * Turns the text that names a COM port's line into a HostLineSetting, or into a reason for the
 * sysop. ComPortLineSetting gets the text from HostLineValue and passes it to
 * ParseHostLineSetting, which drops the serial card's jumpers, reads the options after the first
 * comma and then matches the form before it. The kind is set last in each form, so it is still
 * Unset after a failed parse, though telnet may already be set.
 */
#include "platform/host/host_line_setting.h"

#include <charconv>
#include <cstdlib>

#include "platform/dos/com_port_settings.h"
#include "platform/pc/com_lines.h"
#include "platform/pc/serial_cards.h"

namespace {
constexpr std::string_view telnetOption = "telnet";

// Whether text begins with prefix; rest is what follows it.
bool StartsWith(std::string_view text, std::string_view prefix, std::string_view& rest) {
    if (!text.starts_with(prefix)) return false;
    rest = text.substr(prefix.size());
    return true;
}

// The whole text must be a number: "3x" stops at the x and fails, "-1" is read but is below zero.
// The value means something only when the result is true.
bool ParseNumber(std::string_view text, long maximum, long& value) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc{} && end == text.data() + text.size() && value >= 0 && value <= maximum;
}

// "PORT", "HOST:PORT" or "[V6HOST]:PORT".
bool ParseHostPort(std::string_view text, bool hostRequired, HostLineSetting& setting) {
    std::string_view host;
    std::string_view port = text;
    // Splits at the last colon, so "[::1]:2323" gives host "[::1]" and port "2323"; the brackets
    // come off below.
    if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
        // A colon promises a host: ":23" fails even for listen, where a bare "23" would do.
        if (host.empty()) return false;
    }
    if (hostRequired && host.empty()) return false;
    long number = 0;
    if (!ParseNumber(port, 65535, number)) return false;
    // Port 0 lets a listener take any free port, but nobody can be called on it.
    if (hostRequired && number == 0) return false;
    setting.host = std::string(host);
    setting.port = static_cast<std::uint16_t>(number);
    return true;
}

// The options after the line's form: "telnet" only; the serial card's jumpers ("io=2F8",
// "irq=5"), which are the card's business. A comma may close the list ("stdio,"); an empty option
// between two others is a mistake.
bool ParseOptions(std::string_view options, HostLineSetting& setting, std::string& error) {
    if (options.ends_with(','))
        options.remove_suffix(1);
    else if (options.empty())
        return true;
    bool known = true;
    ForEachComSettingPart(options, [&](std::string_view option) {
        // The walk goes on after a mistake, so this keeps the error on the first unknown option.
        if (!known) return;
        // The card's own jumpers are gone already: anything else is misspelt, and a setting
        // that quietly lost an option would leave the sysop guessing.
        if (option == telnetOption) {
            setting.telnet = true;
        } else {
            error = "unknown option " + std::string(option) + " (known: telnet, io=, irq=)";
            known = false;
        }
    });
    return known;
}
}  // namespace

bool ParseHostLineSetting(std::string_view value, HostLineSetting& setting, std::string& error) {
    setting = HostLineSetting{};
    // The views below point into this string, so it must live until the end of the function.
    const std::string line = WithoutCardJumpers(value);  // the card's own options, not the line's
    std::string_view text = line;
    if (text.empty()) return true;  // unset
    // Options are read before the form because the device path branch has to know whether telnet
    // was asked for. With ",telnet" the form is then empty and falls through to the last error,
    // not to unset.
    if (const std::size_t comma = text.find(','); comma != std::string_view::npos) {
        if (!ParseOptions(text.substr(comma + 1), setting, error)) return false;
        text = text.substr(0, comma);
    }
    if (text.starts_with('/')) {
        if (setting.telnet) {
            error = "telnet is spoken on sockets, not on a serial device";
            return false;
        }
        setting.kind = HostLineKind::Tty;
        setting.path = std::string(text);
        return true;
    }
    if (text == "stdio") {
        setting.kind = HostLineKind::Stdio;
        return true;
    }
    std::string_view rest;
    if (StartsWith(text, "fd:", rest)) {
        long fd = 0;
        if (!ParseNumber(rest, 1 << 20, fd)) {
            error = "fd: wants a descriptor number";
            return false;
        }
        setting.kind = HostLineKind::Fd;
        setting.fd = static_cast<int>(fd);
        return true;
    }
    if (StartsWith(text, "listen:", rest)) {
        if (!ParseHostPort(rest, false, setting)) {
            error = "listen: wants PORT or HOST:PORT";
            return false;
        }
        setting.kind = HostLineKind::Listen;
        return true;
    }
    if (StartsWith(text, "connect:", rest)) {
        if (!ParseHostPort(rest, true, setting)) {
            error = "connect: wants HOST:PORT";
            return false;
        }
        setting.kind = HostLineKind::Connect;
        return true;
    }
    error = "not a line: use stdio, fd:N, listen:PORT, connect:HOST:PORT or a device path";
    return false;
}

// The port's setting wins over a handed descriptor. Descriptor 0 counts as handed; a negative one
// means none.
std::string HostLineValue(int comPort) {
    std::string value = ComSettingValue(comPort);
    if (!value.empty()) return value;
    const int fd = ComPortHandle(comPort);  // one the board handed over
    return fd >= 0 ? "fd:" + std::to_string(fd) : "";
}

bool ComPortLineSetting(int comPort, HostLineSetting& setting, std::string& problem) {
    const std::string value = HostLineValue(comPort);
    std::string error;
    if (!ParseHostLineSetting(value, setting, error)) {
        problem = ComSettingName(comPort) + "=" + value + ": " + error;
        return false;
    }
    // An empty value parses without error, but a port that needs a line cannot use it, so it
    // becomes a problem here.
    if (setting.kind == HostLineKind::Unset) {
        problem = NoLineProblem(comPort);
        return false;
    }
    return true;
}
