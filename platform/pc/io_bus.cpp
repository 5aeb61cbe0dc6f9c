#include "platform/pc/io_bus.h"

#include <algorithm>
#include <array>

#include "platform/dos/clock.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/ports.h"
#include "platform/dos/trace.h"
#include "platform/pc/machine.h"

namespace {
constexpr std::uint8_t floatingBus = 0xFF;

std::uint8_t FloatingRead(void*, std::uint16_t) { return floatingBus; }
void IgnoredWrite(void*, std::uint16_t, std::uint8_t) {}

struct Claim {
    std::uint16_t first = 0;
    std::uint16_t count = 0;
    IoPortDevice device{&FloatingRead, &IgnoredWrite, nullptr};
};
// The cards' claims from index 1 on; index 0 is the bus with no card: it reads as the floating
// bus and ignores writes. A PC has a handful of cards, and the decoder's indices are bytes.
constexpr std::size_t maxClaims = 32;
std::array<Claim, maxClaims + 1> claims{};
std::size_t claimCount = 0;
// The decoder: for every port, the index of the claim that holds it (0: none). A port access is
// the internal driver's every step, so it is decoded by one look-up.
std::array<std::uint8_t, 0x10000> claimOfPort{};

// Only the ports a claim covers are written: the table stays zero elsewhere, so a boot touches the
// page or two that hold the cards' ports, not the whole 64 KiB.
void Decode(std::size_t index, std::uint8_t value) {
    const Claim& c = claims[index];
    std::fill_n(claimOfPort.begin() + c.first, c.count, value);
}

// Every access is a point where interrupts get in. The host side moves at most every few hundred
// microseconds anyway, so a full machine step (which reads the clock) is taken only every so many
// accesses; a door sending one character does about a dozen. On a virtual clock every access
// steps the machine.
constexpr unsigned accessesPerMachineStep = 16;
unsigned accessesUntilStep = accessesPerMachineStep;

void TouchPoint() {
    if (--accessesUntilStep == 0 || ClockIsVirtual()) {
        accessesUntilStep = accessesPerMachineStep;
        MachinePortStep();
    } else {
        DeliverInterrupts();
    }
}

// Every access traced when the trace is on; off, an access costs one test of it.
[[gnu::noinline]] void TraceAccess(std::uint16_t port, std::uint8_t value, bool isWrite) {
    Trace(TraceKind::Port, isWrite ? "out %04X %02X" : "in %04X %02X", port, value);
}

std::uint8_t BusIn(std::uint16_t port) {
    const Claim& c = claims[claimOfPort[port]];
    const std::uint8_t value = c.device.read(c.device.context, static_cast<std::uint16_t>(port - c.first));
    if (Tracing(TraceKind::Port)) [[unlikely]]
        TraceAccess(port, value, false);
    TouchPoint();
    return value;
}

void BusOut(std::uint16_t port, std::uint8_t value) {
    const Claim& c = claims[claimOfPort[port]];
    c.device.write(c.device.context, static_cast<std::uint16_t>(port - c.first), value);
    if (Tracing(TraceKind::Port)) [[unlikely]]
        TraceAccess(port, value, true);
    TouchPoint();
}

}  // namespace

bool ClaimIoPorts(std::uint16_t first, std::uint16_t count, IoPortDevice device) {
    if (count == 0 || std::uint32_t{first} + count > 0x10000) return false;
    for (std::size_t i = 1; i <= claimCount; ++i)
        if (first < claims[i].first + claims[i].count && claims[i].first < first + count) return false;
    if (claimCount == maxClaims) return false;
    // A card that decodes only one direction floats on the other.
    if (device.read == nullptr) device.read = &FloatingRead;
    if (device.write == nullptr) device.write = &IgnoredWrite;
    claims[++claimCount] = {first, count, device};
    Decode(claimCount, static_cast<std::uint8_t>(claimCount));
    return true;
}

void ReleaseIoPorts(std::uint16_t first) {
    std::size_t kept = 0;
    for (std::size_t i = 1; i <= claimCount; ++i) {
        if (claims[i].first == first) {
            Decode(i, 0);
            continue;
        }
        if (++kept != i) {  // a claim moved down: its ports name its new index
            claims[kept] = claims[i];
            Decode(kept, static_cast<std::uint8_t>(kept));
        }
    }
    for (std::size_t i = kept + 1; i <= claimCount; ++i) claims[i] = Claim{};
    claimCount = kept;
}

void ResetIoPorts() {
    ConnectPortBus({.in = &BusIn, .out = &BusOut});
    for (std::size_t i = 1; i <= claimCount; ++i) Decode(i, 0);
    claims.fill(Claim{});
    claimCount = 0;
    accessesUntilStep = accessesPerMachineStep;
}
