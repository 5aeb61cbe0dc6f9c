#include "platform/pc/io_bus.h"

#include <array>

#include "platform/dos/clock.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/ports.h"
#include "platform/dos/trace.h"
#include "platform/pc/machine.h"

namespace {
constexpr std::uint8_t floatingBus = 0xFF;

std::uint8_t FloatingRead(void*) { return floatingBus; }
void IgnoredWrite(void*, std::uint8_t) {}

struct Claim {
    std::uint16_t first = 0;
    std::uint16_t count = 0;
    IoPortDevice device{nullptr, nullptr};
};
// A PC has a handful of cards, each with a few registers.
constexpr std::size_t maxClaims = 32;
std::array<Claim, maxClaims> claims{};
std::size_t claimCount = 0;

// A decoded port (platform/dos/ports.h): its register's handlers and the card's context. Slot 0
// is the bus with no card; the claimed ports take the others, so the decoder's indices are bytes.
constexpr PortSlot floatingSlot{&FloatingRead, &IgnoredWrite, nullptr};
constexpr std::size_t maxPorts = 255;
std::array<PortSlot, maxPorts + 1> slots{};
// Where each slot is, for the decoder's one load per access.
constinit const std::array<const PortSlot*, maxPorts + 1> slotAddresses = [] {
    std::array<const PortSlot*, maxPorts + 1> addresses{};
    for (std::size_t s = 0; s < addresses.size(); ++s) addresses[s] = &slots[s];
    return addresses;
}();
std::size_t slotCount = 0;  // in use from index 1 on
// The decoder: for every port, its slot (0: none).
std::array<std::uint8_t, 0x10000> slotOfPort{};
std::array<std::uint16_t, maxPorts + 1> portOfSlot{};

// Only the ports decoded so far are cleared: the decoder stays zero elsewhere, so a boot touches
// the page or two that hold the cards' ports, not all 64 KiB (whose faults and fills, a dozen a
// boot, came before the door's first byte).
void Redecode() {
    for (std::size_t s = 1; s <= slotCount; ++s) slotOfPort[portOfSlot[s]] = 0;
    slots.fill(floatingSlot);
    slotCount = 0;
    for (std::size_t i = 0; i < claimCount; ++i)
        for (std::uint16_t offset = 0; offset < claims[i].count; ++offset) {
            const IoPortRegister& r = claims[i].device.registers[offset];
            slots[++slotCount] = {r.read != nullptr ? r.read : &FloatingRead, r.write != nullptr ? r.write : &IgnoredWrite,
                                  claims[i].device.context};
            portOfSlot[slotCount] = static_cast<std::uint16_t>(claims[i].first + offset);
            slotOfPort[portOfSlot[slotCount]] = static_cast<std::uint8_t>(slotCount);
        }
}

// Every access is a point where interrupts get in. The host side moves at most every few hundred
// microseconds anyway, so a machine step is taken only every so many accesses (the port
// instructions' countdown): 256 of them pass in a couple of microseconds, about twenty characters
// on the door's own driver, far less than a character's time on any line. Taken every 16th, the
// out-of-line end's call and its branch missed by the in-line test cost a tenth of a screen's
// time. On a virtual clock every access steps the machine (the countdown is kept at one).
constexpr unsigned accessesPerMachineStep = 256;

// The end of an access that is not the common one: its trace line, then the machine's step when
// one is due, else the interrupts that may be pending. While port accesses are traced, each one
// ends here (the trace's start sets the countdown to one). An access that a deliverable request
// made end here counts against the countdown it held.
std::uint8_t FinishAccess(std::uint16_t port, std::uint8_t value, bool isWrite) {
    const bool traced = Tracing(TraceKind::Port);
    if (traced) Trace(TraceKind::Port, isWrite ? "out %04X %02X" : "in %04X %02X", port, value);
    unsigned& countdown = port_detail::accessesUntilFinish;
    if (port_detail::heldAccesses != 0) {
        countdown = port_detail::heldAccesses - 1;
        port_detail::heldAccesses = 0;
    }
    if (countdown == 0 || traced) {
        countdown = traced ? 1 : ClockIsVirtual() ? 1 : accessesPerMachineStep;
        MachinePortStep();
    } else {
        DeliverInterrupts();
    }
    return value;
}

}  // namespace

bool ClaimIoPorts(std::uint16_t first, std::uint16_t count, IoPortDevice device) {
    if (count == 0 || std::uint32_t{first} + count > 0x10000 || device.registers == nullptr) return false;
    for (std::size_t i = 0; i < claimCount; ++i)
        if (first < claims[i].first + claims[i].count && claims[i].first < first + count) return false;
    if (claimCount == maxClaims || slotCount + count > maxPorts) return false;
    claims[claimCount++] = {first, count, device};
    Redecode();
    return true;
}

void ReleaseIoPorts(std::uint16_t first) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < claimCount; ++i)
        if (claims[i].first != first) claims[kept++] = claims[i];
    for (std::size_t i = kept; i < claimCount; ++i) claims[i] = Claim{};
    claimCount = kept;
    Redecode();
}

void ResetIoPorts() {
    claims.fill(Claim{});
    claimCount = 0;
    Redecode();
    // The first access looks at the clock's kind.
    ConnectPortBus({.slotOfPort = slotOfPort.data(), .slots = slotAddresses.data(), .finish = &FinishAccess});
}
