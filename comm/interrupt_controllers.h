#pragma once
// The two 8259 interrupt controllers as the UART driver reaches them, through their ports: an
// IRQ's vector, its mask bit, and the end of an interrupt.
#include <cstdint>

inline constexpr std::uint8_t irqCount = 16;  // IRQ 0..7 on the master, 8..15 on the slave

bool IrqOnSlave(std::uint8_t irq);
std::uint8_t IrqVector(std::uint8_t irq);

// The masks as they were before UnmaskIrq, for RestoreIrqMasks to put back.
struct IrqMasks {
    std::uint8_t master = 0;
    std::uint8_t slave = 0;
};
// Lets the IRQ through: its own line, and for a slave line the master's cascade line too.
IrqMasks UnmaskIrq(std::uint8_t irq);
void RestoreIrqMasks(std::uint8_t irq, IrqMasks before);
// Masks the IRQ's own line only: the master's cascade line stays open for the slave's other users.
void MaskIrq(std::uint8_t irq);
// The IRQs (one bit each, IRQ n as bit n) whose line asked for an interrupt that their mask holds
// back: a device that interrupts where nobody listens.
std::uint16_t MaskedRequests();
// Ends the interrupt at the master, and at the slave too when asked.
void EndOfInterrupt(bool atSlave);
