/*
 * Programs the two cascaded 8259 interrupt controllers through their command and mask ports. An
 * IRQ from 0 to 15 is split into a controller and a line from 0 to 7, which give its vector, mask
 * port and mask bit. Masks are changed by reading, altering and writing back, and nothing here
 * disables interrupts, so callers must do so around a change.
 */
#include "comm/interrupt_controllers.h"

#include "platform/dos/ports.h"

namespace {
constexpr std::uint16_t masterCommand = 0x20;
constexpr std::uint16_t masterMask = 0x21;
constexpr std::uint16_t slaveCommand = 0xA0;
constexpr std::uint16_t slaveMask = 0xA1;
constexpr std::uint8_t cascadeLine = 0x04;  // the slave on master line 2
constexpr std::uint8_t endOfInterrupt = 0x20;
constexpr std::uint8_t readRequests = 0x0A;  // OCW3: the command port reads the request register
constexpr std::uint8_t masterVectorBase = 0x08;
constexpr std::uint8_t slaveVectorBase = 0x70;
constexpr std::uint8_t linesPerController = 8;

std::uint8_t LineOf(std::uint8_t irq) { return irq % linesPerController; }
std::uint8_t MaskBit(std::uint8_t irq) { return static_cast<std::uint8_t>(1u << LineOf(irq)); }
std::uint16_t MaskPort(std::uint8_t irq) { return IrqOnSlave(irq) ? slaveMask : masterMask; }
}  // namespace

bool IrqOnSlave(std::uint8_t irq) { return irq >= linesPerController; }

std::uint8_t IrqVector(std::uint8_t irq) {
    return static_cast<std::uint8_t>((IrqOnSlave(irq) ? slaveVectorBase : masterVectorBase) + LineOf(irq));
}

IrqMasks UnmaskIrq(std::uint8_t irq) {
    IrqMasks before;
    before.master = inb(masterMask);
    if (!IrqOnSlave(irq)) {
        outb(masterMask, before.master & static_cast<std::uint8_t>(~MaskBit(irq)));
    } else {
        outb(masterMask, before.master & static_cast<std::uint8_t>(~cascadeLine));
        before.slave = inb(slaveMask);
        outb(slaveMask, before.slave & static_cast<std::uint8_t>(~MaskBit(irq)));
    }
    return before;
}

void RestoreIrqMasks(std::uint8_t irq, IrqMasks before) {
    // For a master IRQ before.slave was never read and is just the default 0; writing it would
    // unmask every slave line.
    if (IrqOnSlave(irq)) outb(slaveMask, before.slave);
    outb(masterMask, before.master);
}

void MaskIrq(std::uint8_t irq) {
    const std::uint16_t port = MaskPort(irq);
    outb(port, inb(port) | MaskBit(irq));
}

void EndOfInterrupt(bool atSlave) {
    outb(masterCommand, endOfInterrupt);
    // A slave interrupt reaches the processor through the master, so it is in service at both and
    // each needs its own command.
    if (atSlave) outb(slaveCommand, endOfInterrupt);
}

std::uint16_t MaskedRequests() {
    outb(masterCommand, readRequests);
    outb(slaveCommand, readRequests);
    const auto master = static_cast<std::uint16_t>(inb(masterCommand) & inb(masterMask));
    const auto slave = static_cast<std::uint16_t>(inb(slaveCommand) & inb(slaveMask));
    return static_cast<std::uint16_t>(master | slave << linesPerController);
}
