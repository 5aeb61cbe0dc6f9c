#pragma once
// The processor side of interrupts: the register record of a software interrupt, the 256-entry
// interrupt vector table, and the interrupt flag. Hardware interrupts reach the vectors through
// the interrupt controller model, only at the points where the program touches the machine.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/dos/ports.h"

struct RegisterRecord {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;

    std::uint8_t al() const { return static_cast<std::uint8_t>(ax & 0xFF); }
    std::uint8_t ah() const { return High(ax); }
    std::uint8_t bl() const { return static_cast<std::uint8_t>(bx & 0xFF); }
    std::uint8_t bh() const { return High(bx); }
    std::uint8_t cl() const { return static_cast<std::uint8_t>(cx & 0xFF); }
    std::uint8_t ch() const { return High(cx); }
    std::uint8_t dl() const { return static_cast<std::uint8_t>(dx & 0xFF); }
    std::uint8_t dh() const { return High(dx); }
    void setAl(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
    void setAh(std::uint8_t v) { SetHigh(ax, v); }
    void setBl(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0xFF00) | v); }
    void setBh(std::uint8_t v) { SetHigh(bx, v); }
    void setCl(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0xFF00) | v); }
    void setCh(std::uint8_t v) { SetHigh(cx, v); }
    void setDl(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0xFF00) | v); }
    void setDh(std::uint8_t v) { SetHigh(dx, v); }

private:
    // A high byte is the register's second byte, as on the PC: a handler's test of AH is then one
    // byte load, not a word load and a shift.
    static_assert(std::endian::native == std::endian::little, "the registers' bytes in the PC's order");
    static std::uint8_t High(const std::uint16_t& reg) {
        std::uint8_t byte = 0;
        std::memcpy(&byte, reinterpret_cast<const unsigned char*>(&reg) + 1, 1);
        return byte;
    }
    static void SetHigh(std::uint16_t& reg, std::uint8_t byte) {
        std::memcpy(reinterpret_cast<unsigned char*>(&reg) + 1, &byte, 1);
    }
};

// Software interrupts (INT n): the BIOS and resident drivers of the machine answer them.
// A number nobody answers leaves the registers as they are. A screen makes two calls a character,
// so the call is in line: the table holds a handler that does nothing where none is installed,
// and a call is one indirect call.
using SoftwareInterruptHandler = void (*)(RegisterRecord& registers);
namespace interrupt_detail {
extern std::array<SoftwareInterruptHandler, 256> softwareHandlers;
}
inline void CallInterrupt(std::uint8_t number, RegisterRecord& registers) {
    interrupt_detail::softwareHandlers[number](registers);
}
void SetSoftwareInterrupt(std::uint8_t number, SoftwareInterruptHandler handler);  // nullptr: none
SoftwareInterruptHandler GetSoftwareInterrupt(std::uint8_t number);  // nullptr when none is installed

// Hardware interrupt vectors: a far address is a routine of the program (or of the machine).
using InterruptVector = void (*)();
InterruptVector GetInterruptVector(std::uint8_t number);
void SetInterruptVector(std::uint8_t number, InterruptVector vector);

// The interrupt flag. Enabling it delivers what the controller holds pending.
void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

// The interrupt controller pair: acknowledges its highest pending request and answers the
// vector number, or -1 when nothing is pending for the processor. The controller raises the
// request line (InterruptRequested) whenever a request may have become deliverable; delivery asks
// the controller only then, so the many steps with nothing pending cost a flag test.
using InterruptAcknowledge = int (*)();
void ConnectInterruptController(InterruptAcknowledge acknowledge);

namespace interrupt_detail {
// A request may be deliverable now: the line raised, the flag set, no delivery in progress, a
// controller connected. Checked at every touch point, so kept as one flag.
extern bool deliverable;
// The same without the line: a request raised now is deliverable at once.
extern bool accepting;
extern bool requestLine;
void Deliver();
}  // namespace interrupt_detail

// The controller's request line raised. In line: a card raises its interrupt line for every
// byte it sends. A request deliverable at once is taken at the end of the port access that
// raised it, or of the next one.
inline void InterruptRequested() {
    interrupt_detail::requestLine = true;
    if (interrupt_detail::accepting) {
        interrupt_detail::deliverable = true;
        port_detail::FinishNextAccess();
    }
}
inline void DeliverInterrupts() {
    if (interrupt_detail::deliverable) interrupt_detail::Deliver();
}

