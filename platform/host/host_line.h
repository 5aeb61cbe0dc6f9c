#pragma once
// The caller's line on the host, one per COM port (1..4), chosen by TOLVANE_COM1 .. TOLVANE_COM4:
// stdio, fd:N, listen:[HOST:]PORT, connect:HOST:PORT or a serial device path, with ",telnet" after
// a socket form. The serial devices of the emulated PC (the FOSSIL driver, the 8250 model) sit on
// this API; they never touch a host descriptor themselves.
//
// Speed by design: a byte written is only queued, and a byte received was read earlier. The
// machine's pump moves bytes between the queues and the host (writes in batches, reads what has
// arrived); every question below is answered from the state it left. Callers pump the machine
// (MachinePump) before asking, which refreshes it at most every few hundred microseconds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos/com_ports.h"

inline constexpr std::size_t hostLineQueueSize = 64 * 1024;  // each way
inline constexpr std::uint64_t hostLineStallMs = 10'000;     // a peer that takes nothing this long is gone
inline constexpr std::uint64_t hostLineCallMs = 10'000;      // connect: time to reach the other side
inline constexpr std::uint64_t hostLineListenMs = 300'000;   // listen: time to wait for the caller

// A port whose variable is set (it may still fail to open).
bool HostLineConfigured(int comPort);

// Opens the port's line: waits at the idle point for a listen caller or a call to connect
// (bounded). True when the line is up; an open line answers true at once. On false,
// HostLineProblem says why, in words for the sysop.
bool HostLineOpen(int comPort);
// Starts opening without waiting: a listen line is listening after it (tests read the port).
bool HostLineBegin(int comPort);
std::string HostLineProblem(int comPort);
std::uint16_t HostLineListeningPort(int comPort);

void HostLineClose(int comPort);
void HostLineHangUp(int comPort);
void CloseAllHostLines();

// Carrier: the connection is up (DCD for a serial device). A hang-up, a reset or the end of the
// input is carrier loss, and it stays lost until the line is closed.
bool HostLineCarrier(int comPort);

// Receive side.
std::size_t HostLineReceived(int comPort);  // bytes waiting
bool HostLineReadByte(int comPort, std::uint8_t& byte);

// Transmit side. Room is CTS: space in the queue. Empty: the host took every queued byte.
std::size_t HostLineRoom(int comPort);
bool HostLineOutputEmpty(int comPort);
bool HostLineWriteByte(int comPort, std::uint8_t byte);  // false when full or without carrier
void HostLinePurgeOutput(int comPort);
// Wait at the idle point (never spinning) for room, or for the queue to drain. A peer that takes
// nothing for hostLineStallMs counts as gone: carrier loss. True when done with carrier kept.
bool HostLineWaitForRoom(int comPort);
bool HostLineFlush(int comPort);

// The line speed: sets a serial device; sockets have none.
void HostLineSetSpeed(int comPort, long bitsPerSecond);

// Plugs these lines into the machine's COM ports (platform/pc/com_lines.h), at boot.
void PlugHostLines();
