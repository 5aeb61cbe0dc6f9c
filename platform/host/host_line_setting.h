#pragma once
// What TOLVANE_COM1 .. TOLVANE_COM4 name as a COM port's line on the host: a form, then options
// after commas (",telnet"; the serial card reads its own "io=" and "irq=" from the same value).
#include <cstdint>
#include <string>
#include <string_view>

enum class HostLineKind : std::uint8_t {
    Unset,    // no variable, or an empty one: the port has no device
    Stdio,    // read descriptor 0, write descriptor 1
    Fd,       // a socket or tty the BBS handed over
    Listen,   // wait for one caller on a TCP port
    Connect,  // call out to HOST:PORT
    Tty,      // a serial device path such as /dev/ttyS0
};

struct HostLineSetting {
    HostLineKind kind = HostLineKind::Unset;
    std::string host;        // Listen (empty: loopback), Connect
    std::uint16_t port = 0;  // Listen (0: any free port), Connect
    int fd = -1;             // Fd
    std::string path;        // Tty
    bool telnet = false;     // the "telnet" option, on a socket form
};

// Parses one variable's value. False with a short reason for the sysop when it names no line.
bool ParseHostLineSetting(std::string_view text, HostLineSetting& setting, std::string& error);

// What names the port's line: its setting, else "fd:N" for a descriptor the board handed over;
// empty: none.
std::string HostLineValue(int comPort);

// The port's line as its setting (or handle) names it. False with the problem in the sysop's
// words ("TOLVANE_COM1=stdio,iq=5: unknown option ...", "COM1 has no line: set TOLVANE_COM1")
// when it names none.
bool ComPortLineSetting(int comPort, HostLineSetting& setting, std::string& problem);
