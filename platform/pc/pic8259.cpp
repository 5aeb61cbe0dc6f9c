#include "platform/pc/pic8259.h"

#include <array>
#include <bit>
#include <cassert>

#include "platform/dos/interrupts.h"
#include "platform/dos/trace.h"
#include "platform/pc/io_bus.h"

namespace {
namespace port {
constexpr std::uint16_t masterCommand = 0x20;
constexpr std::uint16_t slaveCommand = 0xA0;
constexpr std::uint16_t count = 2;  // command at +0, data (mask) at +1
}  // namespace port

namespace icw1 {
constexpr std::uint8_t select = 0x10;      // a command with this bit starts initialisation
constexpr std::uint8_t needsIcw4 = 0x01;
constexpr std::uint8_t single = 0x02;      // no cascade, so no ICW3
}  // namespace icw1

namespace ocw2 {
constexpr std::uint8_t commandMask = 0xE0;
constexpr std::uint8_t nonSpecificEoi = 0x20;
constexpr std::uint8_t specificEoi = 0x60;
constexpr std::uint8_t levelMask = 0x07;
}  // namespace ocw2

namespace ocw3 {
constexpr std::uint8_t select = 0x08;  // with icw1::select clear: OCW3 rather than OCW2
constexpr std::uint8_t readRegister = 0x02;
constexpr std::uint8_t readInService = 0x01;
}  // namespace ocw3

constexpr std::uint8_t vectorBaseMask = 0xF8;
constexpr std::uint8_t masterVectorBase = 0x08;  // as the BIOS initialised them
constexpr std::uint8_t slaveVectorBase = 0x70;
constexpr std::uint8_t cascadeLine = pic_detail::cascadeIrq;
constexpr std::uint8_t linesPerController = 8;

enum class InitStep : std::uint8_t { Ready, Icw2, Icw3, Icw4 };

struct Controller {
    std::uint16_t basePort;
    std::uint8_t powerOnVectorBase;
    std::uint8_t powerOnMask;
    std::uint8_t irr = 0;  // requests latched on rising edges
    std::uint8_t isr = 0;  // in service until end of interrupt
    std::uint8_t imr = 0;
    std::uint8_t vectorBase = 0;
    bool readIsr = false;  // OCW3: the command port reads ISR instead of IRR
    InitStep step = InitStep::Ready;
    bool expectIcw3 = false;
    bool expectIcw4 = false;
};

Controller master{port::masterCommand, masterVectorBase, masterPowerOnMask};
Controller slave{port::slaveCommand, slaveVectorBase, slavePowerOnMask};
using pic_detail::lineSources;

void PowerOn(Controller& c) {
    c.irr = c.isr = 0;
    c.imr = c.powerOnMask;
    c.vectorBase = c.powerOnVectorBase;
    c.readIsr = false;
    c.step = InitStep::Ready;
}

// -1, or the line of the highest-priority request the controller would pass on now: unmasked and
// above every line in service (fully nested mode).
int Deliverable(const Controller& c, std::uint8_t requests) {
    const std::uint8_t waiting = requests & static_cast<std::uint8_t>(~c.imr);
    if (waiting == 0) return -1;
    const int line = std::countr_zero(waiting);
    if (c.isr != 0 && std::countr_zero(c.isr) <= line) return -1;
    return line;
}

// The master's line 2 is the slave's output, not a latch of its own.
std::uint8_t MasterRequests() {
    assert((master.irr & (1u << cascadeLine)) == 0 && "no device drives the cascade line");
    std::uint8_t requests = master.irr & static_cast<std::uint8_t>(~(1u << cascadeLine));
    if (Deliverable(slave, slave.irr) >= 0) requests |= 1u << cascadeLine;
    return requests;
}

// Takes the request of master line for the processor.
int AcknowledgeMaster(int line) {
    assert((master.isr & (1u << line)) == 0 && "a line is acknowledged only above all in service");
    master.isr |= static_cast<std::uint8_t>(1u << line);
    master.irr &= static_cast<std::uint8_t>(~(1u << line));
    return master.vectorBase + line;
}

int Acknowledge() {
    if ((master.irr | slave.irr) == 0) return -1;  // the common answer: no request latched at all
    // The next most common: a request of the master's own, nothing in service, none on the slave.
    if ((slave.irr | master.isr) == 0) {
        const std::uint8_t waiting = master.irr & static_cast<std::uint8_t>(~master.imr);
        if (waiting == 0) return -1;
        const auto highest = static_cast<std::uint8_t>(waiting & -waiting);
        master.isr = highest;  // the only one in service
        master.irr ^= highest;
        return master.vectorBase + std::countr_zero(waiting);
    }
    const int line = Deliverable(master, MasterRequests());
    if (line < 0) return -1;
    if (line != cascadeLine) return AcknowledgeMaster(line);
    master.isr |= static_cast<std::uint8_t>(1u << line);
    const int slaveLine = Deliverable(slave, slave.irr);
    assert(slaveLine >= 0 && (slave.isr & (1u << slaveLine)) == 0 && "the cascade line is up only for a deliverable slave request");
    slave.isr |= static_cast<std::uint8_t>(1u << slaveLine);
    slave.irr &= static_cast<std::uint8_t>(~(1u << slaveLine));
    return slave.vectorBase + slaveLine;
}

// An end of interrupt for line (-1: none was in service), as the trace shows it.
[[gnu::cold]] void TraceEoi(const Controller& c, int line) {
    if (line < 0)
        Trace(TraceKind::Irq, "eoi at the %s with nothing in service", &c == &master ? "master" : "slave");
    else
        Trace(TraceKind::Irq, "%d eoi", &c == &master ? line : line + linesPerController);
}

// The end of every interrupt a routine serves, first: the highest in service ends (none: none).
[[gnu::always_inline]] inline bool QuickEndOfInterrupt(Controller& c, std::uint8_t value) {
    if (value != ocw2::nonSpecificEoi || Tracing(TraceKind::Irq)) return false;
    c.isr &= static_cast<std::uint8_t>(c.isr - 1);
    return true;
}

void WriteCommand(Controller& c, std::uint8_t value) {
    if (value & icw1::select) {
        // Initialisation clears the mask and forgets old edges and services.
        c.irr = c.isr = c.imr = 0;
        c.readIsr = false;
        c.expectIcw3 = (value & icw1::single) == 0;
        c.expectIcw4 = (value & icw1::needsIcw4) != 0;
        c.step = InitStep::Icw2;
        return;
    }
    if (value & ocw3::select) {
        if (value & ocw3::readRegister) c.readIsr = (value & ocw3::readInService) != 0;
        return;
    }
    switch (value & ocw2::commandMask) {
        case ocw2::nonSpecificEoi:
            if (Tracing(TraceKind::Irq)) TraceEoi(c, c.isr != 0 ? std::countr_zero(c.isr) : -1);
            if (c.isr != 0) c.isr &= static_cast<std::uint8_t>(c.isr - 1);  // the highest in service
            break;
        case ocw2::specificEoi:
            if (Tracing(TraceKind::Irq)) TraceEoi(c, value & ocw2::levelMask);
            c.isr &= static_cast<std::uint8_t>(~(1u << (value & ocw2::levelMask)));
            break;
        default: break;  // rotation and priority commands: not used on the PC
    }
}

void WriteData(Controller& c, std::uint8_t value) {
    switch (c.step) {
        case InitStep::Ready: c.imr = value; break;
        case InitStep::Icw2:
            c.vectorBase = value & vectorBaseMask;
            c.step = c.expectIcw3 ? InitStep::Icw3 : c.expectIcw4 ? InitStep::Icw4 : InitStep::Ready;
            break;
        case InitStep::Icw3: c.step = c.expectIcw4 ? InitStep::Icw4 : InitStep::Ready; break;
        case InitStep::Icw4: c.step = InitStep::Ready; break;
    }
}

std::uint8_t ReadPort(void* context, std::uint16_t offset) {
    const Controller& c = *static_cast<Controller*>(context);
    assert(offset < port::count);
    if (offset == 1) return c.imr;
    return c.readIsr ? c.isr : c.irr;
}

// Every other write, out of line: the common end of interrupt then needs no frame.
[[gnu::noinline]] void WriteOtherwise(Controller& c, std::uint16_t offset, std::uint8_t value) {
    if (offset == 1)
        WriteData(c, value);
    else
        WriteCommand(c, value);
    InterruptRequested();  // a mask opened or an end of interrupt may let a request through
}

void WritePort(void* context, std::uint16_t offset, std::uint8_t value) {
    Controller& c = *static_cast<Controller*>(context);
    assert(offset < port::count);
    if (offset == 0 && QuickEndOfInterrupt(c, value)) {
        InterruptRequested();  // a line the ended interrupt held back may get through
        return;
    }
    WriteOtherwise(c, offset, value);
}
constexpr auto registers = registersByOffset<port::count, &ReadPort, &WritePort>;
}  // namespace

std::array<std::uint32_t, 16> pic_detail::lineSources{};

void pic_detail::LineMoved(std::uint8_t irq, bool high) {
    if (Tracing(TraceKind::Irq)) Trace(TraceKind::Irq, "%u %s", unsigned{irq}, high ? "raised" : "lowered");
    if (!high) return;
    Controller& c = irq < linesPerController ? master : slave;
    c.irr |= static_cast<std::uint8_t>(1u << (irq % linesPerController));
    InterruptRequested();
}

namespace {
// The line of a card jumpered where no line is: a bit no card drives keeps it up, so that no
// card's change moves it.
constexpr std::uint32_t noCard = 1u << 31;
std::uint32_t undrivenSources = noCard;
std::uint8_t undrivenRequests = 0;
}  // namespace

IrqLine JumperIrqLine(std::uint8_t irq, std::uint32_t source) {
    assert(source != 0 && (source & noCard) == 0);
    IrqLine line{.sources = &undrivenSources, .requests = &undrivenRequests, .source = source, .irq = irq};
    if (irq >= lineSources.size() || irq == cascadeLine) return line;
    Controller& c = irq < linesPerController ? master : slave;
    line.sources = &lineSources[irq];
    line.requests = &c.irr;
    line.bit = static_cast<std::uint8_t>(1u << (irq % linesPerController));
    return line;
}

void BootInterruptControllers() {
    PowerOn(master);
    PowerOn(slave);
    lineSources.fill(0);
    for (Controller* c : {&master, &slave}) ClaimIoPorts(c->basePort, port::count, {registers.data(), c});
    ConnectInterruptController(&Acknowledge);
}

void ShutdownInterruptControllers() {
    ConnectInterruptController(nullptr);
    for (const Controller* c : {&master, &slave}) ReleaseIoPorts(c->basePort);
}
