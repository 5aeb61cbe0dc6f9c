#pragma once
// The far end of each COM port's cable (1..comPortCount): the lines the machine's serial devices
// (the FOSSIL driver, the UART cards) talk to. The host side plugs its lines in at boot through
// ConnectComLines; until then every port is a line with nothing attached.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/byte_ring.h"
#include "platform/dos/com_port_settings.h"  // the setting that names each port's line
#include "platform/dos/com_ports.h"

// The line as a status poll sees it, all at once, from the state its last pump left.
struct ComLineState {
    bool carrier = false;
    bool dataWaiting = false;
    bool room = false;  // CTS: a byte can be queued
    bool outputEmpty = true;
};

// What a device touches of a line for each character it sends, kept by the line's service: the
// output queue, how much of it takes bytes (all of it while the line is up, none otherwise), and
// the line's change count. A device that sends a byte a character (the FOSSIL driver) so writes
// it in line, with no call.
struct ComLineOutput {
    ByteRing queue;
    std::size_t limit = 0;      // the queue's capacity while the line is up, else 0
    std::uint64_t changes = 0;  // the count ComLineService::changes answers

    void Open() { limit = queue.Capacity(); }
    void Close() { limit = 0; }
    bool IsOpen() const { return limit != 0; }
};
// Queues a byte; false when the queue is full or the line is not up (one test for both). The
// first byte queued ends output empty and the last one that fits ends the room: each moves the
// change count.
inline bool ComLineWrite(ComLineOutput& out, std::uint8_t byte) {
    const std::size_t queued = out.queue.Size();
    if (queued >= out.limit) return false;
    out.queue.PushWithRoom(byte);
    if (queued == 0 || queued + 1 == out.limit) ++out.changes;
    return true;
}

// How far opening a line got: the host never waits for a caller or a call, the machine does.
enum class ComLineOpening : std::uint8_t { failed, pending, up };

// Every member is set when a service is connected. None of them waits: the waits (for a caller,
// for room, for the queue to drain) are the machine's, below, and run no program work.
struct ComLineService {
    // Starts bringing the line up, or tells how far it got; the host gives up a listen or a call
    // after its own bound. On failed, problem says why, in words for the sysop.
    ComLineOpening (*open)(int com);
    std::string (*problem)(int com);
    void (*close)(int com);
    void (*hangUp)(int com);  // DTR dropped: the caller's connection is ended
    bool (*carrier)(int com);
    std::size_t (*received)(int com);  // bytes waiting
    bool (*readByte)(int com, std::uint8_t& byte);
    std::size_t (*room)(int com);  // CTS: space to queue output
    bool (*outputEmpty)(int com);
    bool (*writeByte)(int com, std::uint8_t byte);  // false when full or without carrier
    void (*purgeOutput)(int com);
    void (*setSpeed)(int com, long bitsPerSecond);
    ComLineState (*state)(int com);  // one call for what a status poll asks before every character
    // A count that moves whenever what state answers may have changed (it may move without a
    // change, never the other way): a device polled before every character asks state again only
    // when it moved. Stays valid while the service is connected.
    const std::uint64_t* (*changes)(int com);
    // The line's output, which writeByte writes, for a device that writes it in line; valid as
    // changes is. Null (the member or its answer) for a service without one.
    ComLineOutput* (*output)(int com);
};
void ConnectComLines(const ComLineService* service);  // nullptr: none, every port has no line
namespace com_lines_detail {
extern const ComLineService* connected;
}
// The connected service; only for a port OpenComLine brought up, or after ComLinesConnected.
// A screen byte asks it once, so in line.
inline const ComLineService& ComLines() { return *com_lines_detail::connected; }
bool ComLinesConnected();
const ComLineService* ConnectedComLines();  // nullptr: none

// The machine's waits on a line, for its devices (the FOSSIL driver, a serial card): each round
// pumps and sleeps at machine level (platform/pc/machine.h), and a pending signal ends the wait.
// Opens COM com's line, waiting for a caller or a call the host has pending. When it does not come
// up, the problem goes to the text screen, where the sysop reads which setting to fix.
bool OpenComLine(int com);
// Waits for room in the line's queue; false when the carrier went or a signal came.
bool WaitForComLineRoom(int com);
// Waits until the host took every queued byte; false when the carrier went or a signal came.
bool FlushComLine(int com);
// The same on a line of another service (a card's far side may be a test's line).
bool OpenComLine(const ComLineService& lines, int com);
bool FlushComLine(const ComLineService& lines, int com);

// Visits each comma-separated part of a setting's value, the line's form first; the serial card
// reads its jumpers from the parts, the host line its form and options.
template <typename Visit>
void ForEachComSettingPart(std::string_view value, Visit visit) {
    for (;;) {
        const std::size_t comma = value.find(',');
        visit(value.substr(0, comma));
        if (comma == std::string_view::npos) return;
        value.remove_prefix(comma + 1);
    }
}
