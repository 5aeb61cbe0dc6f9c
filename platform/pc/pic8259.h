#pragma once
// The AT's two cascaded 8259A interrupt controllers: the master at 0x20/0x21 with vectors 08h-0Fh,
// the slave at 0xA0/0xA1 with vectors 70h-77h, its output on the master's line 2. Edge-triggered,
// fully nested, fixed priority (line 0 highest), as the BIOS programs them. The processor takes
// their requests through platform/dos/interrupts.h, only where the program touches the machine.
#include <array>
#include <cassert>
#include <cstdint>

#include "platform/dos/trace.h"

// Power-on, as the BIOS leaves the controllers: on the master the timer (0), keyboard (1), cascade
// (2) and floppy (6) lines unmasked, the serial and printer lines (3, 4, 5, 7) masked; every slave
// line masked, since no device of this machine sits on the slave until a card is jumpered there.
inline constexpr std::uint8_t masterPowerOnMask = 0xB8;
inline constexpr std::uint8_t slavePowerOnMask = 0xFF;

void BootInterruptControllers();
void ShutdownInterruptControllers();

namespace pic_detail {
inline constexpr std::uint8_t cascadeIrq = 2;
extern std::array<std::uint32_t, 16> lineSources;  // which cards drive each line now
void LineMoved(std::uint8_t irq, bool high);       // traced; a rising edge latches a request
}  // namespace pic_detail

// A card drives interrupt line irq (0..15, not 2: the cascade). Cards may share a line, which is
// then high while any of them drives it; a request is latched on its rising edge. source is a bit
// of the driving card's own, so shared lines are kept apart. In line: a card moves its line
// several times for every byte it sends.
inline void SetIrqLine(std::uint8_t irq, std::uint32_t source, bool high) {
    assert(source != 0 && "each device drives a line with a bit of its own");
    if (irq >= pic_detail::lineSources.size() || irq == pic_detail::cascadeIrq) return;
    std::uint32_t& sources = pic_detail::lineSources[irq];
    const bool wasHigh = sources != 0;
    sources = high ? sources | source : sources & ~source;
    if (wasHigh == (sources != 0)) return;  // another card keeps it
    if (high || Tracing(TraceKind::Irq)) pic_detail::LineMoved(irq, high);  // a falling edge latches nothing
}
