#pragma once
// Inside the host lines: the state of each line, shared by the interface (host_line.cpp), the pump
// that moves bytes and notices a stalled peer (host_line_pump.cpp) and the preparing and putting
// back of descriptors (host_line_descriptors.cpp).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/byte_ring.h"
#include "platform/host/host_line.h"
#include "platform/host/host_line_setting.h"
#include "platform/host/host_tty.h"
#include "platform/host/telnet_session.h"
#include "platform/pc/com_lines.h"

enum class LineState : std::uint8_t {
    Closed,
    Listening,  // pendingFd listens for the caller
    Calling,    // pendingFd is connecting
    Up,
    Lost,  // carrier lost; bytes received before still readable
};

// How a descriptor of the line is used, and what to put back when the line closes.
struct Descriptor {
    int fd = -1;
    bool socket = false;  // recv/send with MSG_DONTWAIT: the shared file status flags stay as they are
    int savedFlags = -1;  // file status flags to restore on a descriptor we were handed
    int savedNoDelay = -1;  // TCP_NODELAY as a handed TCP socket had it
    SavedTty savedTty;
};

struct Line {
    HostLineSetting setting;
    LineState state = LineState::Closed;
    Descriptor in, out;  // the same descriptor for sockets, ttys and fd:N
    bool ownsDescriptors = false;
    int pendingFd = -1;
    std::uint64_t waitStartUs = 0;
    bool modemLines = false;  // a serial device: DCD is the carrier
    bool dcdOn = true;
    ByteRing receive;
    std::vector<std::uint8_t> wire;  // bytes on their way to the descriptor
    std::size_t wireSent = 0;
    std::vector<std::uint8_t> decoded;
    std::unique_ptr<TelnetSession> telnet;
    std::uint64_t blockedSinceUs = 0;  // the descriptor took no more of what waits; 0: not blocked
    std::size_t movedIn = 0, movedOut = 0;  // bytes read and written since the trace last showed them
    std::string problem;
    // The transmit queue, open while the line is up (MarkUp opens it, LoseCarrier and ReleaseLine
    // close it), and the change count: it moves whenever carrier, data waiting, room or output
    // empty may have changed, at every round of the pump and where the interface changes them.
    ComLineOutput output;
};

// host_line_pump.cpp
void LoseCarrier(Line& l, const char* why);  // why: for the trace
void MarkUp(Line& l);
void Transmit(Line& l);
// One round for the line: a pending listen or call finishes, bytes move both ways, DCD and a
// stalled peer are checked.
void Service(Line& l);
void TraceMoved(Line& l);  // the bytes moved since the last call, when tracing
void ConnectLinePump();     // to the machine's idle point, while any line is in play
void DisconnectLinePump();  // once none is

// host_line_descriptors.cpp
// Starts the line its setting names: a handed or opened descriptor is up at once, a listen or a
// call is pending.
bool StartLine(Line& l, std::string& problem);
// Puts every descriptor back as it was found, closes what the line opened, and leaves the line
// closed, keeping only its problem.
void ReleaseLine(Line& l);

// host_line.cpp
Line* LineFor(int comPort);  // nullptr outside 1..comPortCount
int PortOf(const Line& l);
bool AnyLineInPlay();
template <typename Visit>
void ForEachLine(Visit visit) {
    for (int port = 1; port <= comPortCount; ++port) visit(*LineFor(port));
}
