#pragma once
// The caller's line on the host, one per COM port (1..4), chosen by TOLVANE_COM1 .. TOLVANE_COM4:
// stdio, fd:N, listen:[HOST:]PORT, connect:HOST:PORT or a serial device path, with ",telnet" after
// a socket form. The serial devices of the emulated PC (the FOSSIL driver, the 8250 model) sit on
// this API; they never touch a host descriptor themselves.
//
// Speed by design: a byte written is only queued, and a byte received was read earlier. The
// machine's pump moves bytes between the queues and the host (writes in batches, reads what has
// arrived); every question the machine asks is answered from the state it left. A listen waits
// for its caller at most hostLineListenMs, a call for its answer hostLineCallMs: the machine's
// wait asks again until the line is up or has failed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos/com_ports.h"

inline constexpr std::size_t hostLineQueueSize = 64 * 1024;  // each way
inline constexpr std::uint64_t hostLineStallMs = 10'000;     // a peer that takes nothing this long is gone
inline constexpr std::uint64_t hostLineCallMs = 10'000;      // connect: time to reach the other side
inline constexpr std::uint64_t hostLineListenMs = 300'000;   // listen: time to wait for the caller

// What the machine's COM ports reach (platform/pc/com_lines.h): the lines below, one per port.
// Connected at boot; nothing in the service waits.
void ConnectHostLines();
// Whether a handle a board named in its drop file is a line the door inherited: a socket or a
// terminal, open, not one of the door's own (those are closed on exec). The DOS side's check.
bool CheckInheritedLine(int handle, std::string& problem);

// A port whose variable is set (it may still fail to open).
bool HostLineConfigured(int comPort);
// The port a listen line listens on (0 when it does not): a test calls the door there.
std::uint16_t HostLineListeningPort(int comPort);
void CloseAllHostLines();
