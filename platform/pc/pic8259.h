#pragma once
// The AT's two cascaded 8259A interrupt controllers: the master at 0x20/0x21 with vectors 08h-0Fh,
// the slave at 0xA0/0xA1 with vectors 70h-77h, its output on the master's line 2. Edge-triggered,
// fully nested, fixed priority (line 0 highest), as the BIOS programs them. The processor takes
// their requests through platform/dos/interrupts.h, only where the program touches the machine.
#include <array>
#include <cassert>
#include <cstdint>

#include "platform/dos/interrupts.h"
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

// A card's interrupt line, resolved once when the card is jumpered: irq (0..15, not 2: the
// cascade) and the controller's request register and bit behind it. Cards may share a line,
// which is then high while any of them drives it; a request is latched on its rising edge.
// source is a bit of the driving card's own, so shared lines are kept apart.
struct IrqLine {
    std::uint32_t* sources = nullptr;  // a line no card can drive: a sink that never moves
    std::uint8_t* requests = nullptr;
    std::uint32_t source = 0;
    std::uint8_t bit = 0;
    std::uint8_t irq = 0;
};
IrqLine JumperIrqLine(std::uint8_t irq, std::uint32_t source);

// In line: a card moves its line several times for every byte it sends. The line moves when
// the first card raises it or the last one lowers it.
inline void SetIrqLine(const IrqLine& line, bool high) {
    assert(line.source != 0 && "each device drives a line with a bit of its own");
    std::uint32_t& sources = *line.sources;
    if (high) {
        const bool wasLow = sources == 0;
        sources |= line.source;
        if (!wasLow) return;
    } else {
        const bool onlyThis = sources == line.source;
        sources &= ~line.source;
        if (!onlyThis) return;
    }
    if (Tracing(TraceKind::Irq)) [[unlikely]] {
        pic_detail::LineMoved(line.irq, high);
    } else if (high) {  // a falling edge latches nothing
        *line.requests |= line.bit;
        InterruptRequested();
    }
}
// The same for a card known by its line and bit alone.
inline void SetIrqLine(std::uint8_t irq, std::uint32_t source, bool high) { SetIrqLine(JumperIrqLine(irq, source), high); }
