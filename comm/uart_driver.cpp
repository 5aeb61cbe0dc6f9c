#include "comm/uart_driver.h"

#include "comm/interrupt_controllers.h"
#include "comm/uart_ring.h"
#include "platform/base/table_checks.h"
#include "platform/dos/clock.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/machine_steps.h"
#include "platform/dos/ports.h"

std::array<std::uint16_t, comPortCount> uart_detail::portBase{};
namespace {
constinit const Ring closedRing;
}  // namespace
constinit std::array<const Ring*, comPortCount + 1> uart_detail::receiveOfPort = [] {
    std::array<const Ring*, comPortCount + 1> rings{};
    rings.fill(&closedRing);
    return rings;
}();

namespace {
namespace reg = uart_detail::reg;
namespace lsr = uart_detail::lsr;
namespace msr = uart_detail::msr;
using uart_detail::portBase;
using uart_detail::Register;
using uart_detail::ValidPort;

namespace ier {
constexpr std::uint8_t receivedData = 0x01;
constexpr std::uint8_t transmitterEmpty = 0x02;
constexpr std::uint8_t receiverLineStatus = 0x04;
constexpr std::uint8_t modemStatus = 0x08;
}  // namespace ier

namespace iir {
constexpr std::uint8_t noInterruptPending = 0x01;
constexpr std::uint8_t receiverLineStatus = 6;
constexpr std::uint8_t receivedData = 4;
constexpr std::uint8_t transmitterEmpty = 2;
constexpr std::uint8_t modemStatus = 0;
// A chip whose FIFOs an earlier program left on sets the upper bits (0xC0) and reports a receive
// time-out as 0x0C: the low identification bits still name the condition to handle.
constexpr std::uint8_t conditionMask = 0x06;
}  // namespace iir

namespace lcr {
constexpr std::uint8_t divisorLatchAccess = 0x80;
constexpr std::uint8_t twoStopBits = 0x04;
}  // namespace lcr

namespace mcr {
constexpr std::uint8_t dataTerminalReady = 0x01;
constexpr std::uint8_t requestToSend = 0x02;
constexpr std::uint8_t out2 = 0x08;  // gates the UART's interrupt line
}  // namespace mcr

constexpr std::uint8_t openInterrupts = ier::receivedData | ier::receiverLineStatus | ier::modemStatus;
constexpr std::uint8_t lineOn = mcr::dataTerminalReady | mcr::requestToSend | mcr::out2;

constexpr std::int32_t lowestRate = 300;
constexpr std::int32_t highestRate = 115200;
constexpr std::int32_t divisorClock = 115200;

struct ParityBits {
    char letter;
    std::uint8_t bits;
};
constexpr auto parityTable =
    std::to_array<ParityBits>({{'N', 0x00}, {'E', 0x18}, {'O', 0x08}, {'M', 0x28}, {'S', 0x38}});
static_assert(KeysUnique(parityTable, [](const ParityBits& p) { return p.letter; }) &&
                  KeysUnique(parityTable, [](const ParityBits& p) { return p.bits; }),
              "each parity letter once, each setting once");

// With no transmitter interrupt for this long (a wrong IRQ in the port table, say), the waits for
// the transmit ring give up: a stalled ring must not hang the door.
constexpr std::uint64_t transmitStallUs = 2'000'000;
// A card that interrupts at all does so at once when its transmitter is armed.
constexpr std::uint64_t noAnswerUs = 1'000'000;
constexpr std::uint8_t floatingBus = 0xFF;  // what a read gives where no device answers
constexpr std::uint8_t lowestCardIrq = 3;   // 0 to 2: the timer, the keyboard, the cascade
// Conditions beyond the rings' worth in one entry mean a chip that never stops reporting.
constexpr std::uint16_t extraConditionsPerEntry = 64;

struct UartPort {
    bool isOpen = false;
    Ring receive;
    Ring transmit;
    std::uint8_t irq = 0;  // as found in the table at open, so a later table cannot unbalance close
    bool transmitStalled = false;  // the last wait for room gave up; later ones do not wait again
    bool noCard = false;           // at open every register read as the floating bus
    bool interrupted = false;      // an interrupt of this port came since the open
    bool sent = false;             // a byte went into the transmit ring since the open
    std::uint64_t firstSentUs = 0;
    std::uint32_t conditionLimit = 0;  // conditions served in one entry before the port is let be
};

std::array<UartPort, comPortCount> ports;
// The open ports' indices in port order with their condition limits, and whether the routine ends
// the interrupt at the slave too: what the interrupt routine scans, how long, and where it ends
// the interrupt, kept as ports open and close.
std::array<std::size_t, comPortCount> openIndices{};
std::array<std::uint32_t, comPortCount> openConditionLimits{};  // by place in openIndices
std::size_t openCount = 0;
bool endAtSlave = false;
std::array<std::uint8_t, comPortCount> portIrq{};
std::uint8_t savedIer = 0;
std::array<InterruptVector, irqCount> savedVectors{};
bool lastOpenOnSlave = false;

char UpperCase(char letter) { return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter; }

std::size_t Index(std::uint8_t port) { return static_cast<std::size_t>(port - 1); }
UartPort* OpenPort(std::uint8_t port) {
    if (!ValidPort(port) || !ports[Index(port)].isOpen) return nullptr;
    return &ports[Index(port)];
}

// cli with the old flag kept, and its popf.
bool DisableKeeping() {
    const bool wasEnabled = InterruptsEnabled();
    DisableInterrupts();
    return wasEnabled;
}
void Restore(bool wasEnabled) {
    if (wasEnabled) EnableInterrupts();
}

// Answers whether every register read as the floating bus: no chip at the address.
bool DiscardStatus(std::size_t index) {
    const std::uint8_t modem = inb(Register(index, reg::modemStatus));
    const std::uint8_t line = inb(Register(index, reg::lineStatus));
    const std::uint8_t data = inb(Register(index, reg::data));
    const std::uint8_t id = inb(Register(index, reg::interruptId));
    return (modem & line & data & id) == floatingBus;
}

bool SharedIrqStillOpen(std::size_t closing) {
    for (std::size_t i = 0; i < comPortCount; ++i)
        if (i != closing && ports[i].isOpen && ports[i].irq == ports[closing].irq) return true;
    return false;
}

void NoteOpenPorts() {
    openCount = 0;
    // The slave for the port opened last, and for any open port there: its in-service bit would
    // stay set.
    endAtSlave = lastOpenOnSlave;
    for (std::size_t i = 0; i < comPortCount; ++i) {
        uart_detail::receiveOfPort[i + 1] = ports[i].isOpen ? &ports[i].receive : &closedRing;
        if (ports[i].isOpen) {
            openConditionLimits[openCount] = ports[i].conditionLimit;
            openIndices[openCount++] = i;
            endAtSlave = endAtSlave || IrqOnSlave(ports[i].irq);
        }
    }
}

// A fresh transmitter-empty interrupt if one is due, so none is lost behind another condition.
void RearmTransmit(std::uint16_t interruptEnable) {
    const std::uint8_t value = inb(interruptEnable);
    outb(interruptEnable, value & static_cast<std::uint8_t>(~ier::transmitterEmpty));
    outb(interruptEnable, value);
}

// base: the port's address as the table has it for this run of the routine.
void HandleCondition(UartPort& p, std::uint16_t base, std::uint8_t id) {
    p.interrupted = true;
    const auto at = [base](std::uint16_t offset) { return static_cast<std::uint16_t>(base + offset); };
    const std::uint8_t condition = id & iir::conditionMask;
    // The transmitter's condition first: it is every character sent.
    if (condition == iir::transmitterEmpty || condition == iir::modemStatus) {
        if (std::uint8_t ch = 0; condition == iir::transmitterEmpty && RingTake(p.transmit, ch)) outb(at(reg::data), ch);
        inb(at(reg::modemStatus));
        const std::uint8_t value = inb(at(reg::interruptEnable));
        outb(at(reg::interruptEnable), RingEmpty(p.transmit) ? value & static_cast<std::uint8_t>(~ier::transmitterEmpty)
                                                        : value | ier::transmitterEmpty);
    } else if (condition == iir::receivedData) {
        RingPut(p.receive, inb(at(reg::data)));  // a full ring keeps the older characters
        RearmTransmit(at(reg::interruptEnable));
    } else {
        static_assert(iir::receiverLineStatus == iir::conditionMask, "the one condition left: the line's status");
        inb(at(reg::lineStatus));
        RearmTransmit(at(reg::interruptEnable));
    }
}

// Waits with interrupts enabled, at the machine's idle point, until done() or until the
// transmitter has not moved for transmitStallUs. Answers whether done() was reached.
template <typename Done>
bool WaitForTransmitter(UartPort& p, Done done) {
    EnableInterrupts();
    std::uint16_t lastOut = p.transmit.out;
    bool lastEmpty = RingEmpty(p.transmit);
    std::uint64_t sinceUs = MonotonicUs();
    while (p.isOpen && !done()) {
        if (p.transmit.out != lastOut || RingEmpty(p.transmit) != lastEmpty) {
            lastOut = p.transmit.out;
            lastEmpty = RingEmpty(p.transmit);
            sinceUs = MonotonicUs();
        } else if (MonotonicUs() - sinceUs >= transmitStallUs) {
            return false;
        }
        MachineIdle();
    }
    return p.isOpen;
}
}  // namespace

void UartInitAll() {
    for (UartPort& p : ports) {
        FreeRing(p.receive);
        FreeRing(p.transmit);
        p = UartPort{};
    }
    portBase.fill(0);
    portIrq.fill(0);
    savedIer = 0;
    savedVectors.fill(nullptr);
    lastOpenOnSlave = false;
    NoteOpenPorts();
}

std::string UartTableProblem(std::uint8_t port) {
    const std::string name = "COM" + std::to_string(port);
    if (!ValidPort(port)) return name + " is not a port of this machine (COM1 to COM4)";
    // An IRQ beyond the two controllers names no line, mask bit or vector.
    if (const std::uint8_t irq = portIrq[Index(port)]; irq >= irqCount)
        return name + ": IRQ " + std::to_string(irq) + " is above " + std::to_string(irqCount - 1) +
               ", so no interrupt line serves the port";
    return {};
}

bool UartOpen(std::uint8_t port, std::uint16_t receiveSize, std::uint16_t transmitSize) {
    if (!UartTableProblem(port).empty() || ports[Index(port)].isOpen) return false;
    const std::size_t index = Index(port);
    const std::uint8_t irq = portIrq[index];
    UartPort& p = ports[index];
    const bool wasEnabled = DisableKeeping();
    const std::uint16_t interruptEnable = Register(index, reg::interruptEnable);

    const std::uint8_t previousSavedIer = savedIer;
    const bool previousLastOpenOnSlave = lastOpenOnSlave;
    savedIer = inb(interruptEnable);
    outb(interruptEnable, openInterrupts);
    const bool noCard = DiscardStatus(index);
    lastOpenOnSlave = IrqOnSlave(irq);

    const std::uint8_t vector = IrqVector(irq);
    const bool installing = GetInterruptVector(vector) != &UartInterrupt;
    IrqMasks masksBefore;
    if (installing) {
        savedVectors[irq] = GetInterruptVector(vector);
        SetInterruptVector(vector, &UartInterrupt);
        masksBefore = UnmaskIrq(irq);
    }

    const std::uint16_t modemControl = Register(index, reg::modemControl);
    const std::uint8_t modemControlBefore = inb(modemControl);
    outb(modemControl, lineOn);

    if (!AllocateRing(p.receive, receiveSize) || !AllocateRing(p.transmit, transmitSize)) {
        // Undo in reverse, so a failed open leaves the machine as it found it.
        FreeRing(p.receive);
        FreeRing(p.transmit);
        p.receive.size = p.transmit.size = 0;
        outb(modemControl, modemControlBefore);
        if (installing) {
            RestoreIrqMasks(irq, masksBefore);
            SetInterruptVector(vector, savedVectors[irq]);
        }
        outb(interruptEnable, savedIer);
        savedIer = previousSavedIer;
        lastOpenOnSlave = previousLastOpenOnSlave;
        Restore(wasEnabled);
        return false;
    }
    p.isOpen = true;
    p.irq = irq;
    p.transmitStalled = false;
    p.noCard = noCard;
    p.interrupted = p.sent = false;
    p.conditionLimit = std::uint32_t{p.receive.size} + p.transmit.size + extraConditionsPerEntry;
    NoteOpenPorts();
    Restore(wasEnabled);
    return true;
}

void UartSetLine(std::uint8_t port, std::int32_t rate, std::uint8_t dataBits, char parity, std::uint8_t stopBits) {
    if (OpenPort(port) == nullptr) return;
    const std::size_t index = Index(port);
    const std::int32_t clamped = rate < lowestRate ? lowestRate : rate > highestRate ? highestRate : rate;
    const std::uint16_t divisor = static_cast<std::uint16_t>((2 * divisorClock + clamped) / (2 * clamped));

    std::uint8_t lineControl = 0;
    const char letter = UpperCase(parity);
    for (const ParityBits& entry : parityTable)
        if (entry.letter == letter) lineControl |= entry.bits;
    if (stopBits == 2) lineControl |= lcr::twoStopBits;
    lineControl |= static_cast<std::uint8_t>(dataBits >= 5 && dataBits <= 8 ? dataBits - 5 : 3);

    DisableInterrupts();
    const std::uint16_t lineControlPort = Register(index, reg::lineControl);
    inb(Register(index, reg::lineStatus));
    inb(Register(index, reg::data));
    outb(lineControlPort, lineControl);
    outb(lineControlPort, inb(lineControlPort) | lcr::divisorLatchAccess);
    outb(Register(index, reg::data), static_cast<std::uint8_t>(divisor & 0xFF));
    outb(Register(index, reg::interruptEnable), static_cast<std::uint8_t>(divisor >> 8));
    outb(lineControlPort, inb(lineControlPort) & static_cast<std::uint8_t>(~lcr::divisorLatchAccess));
    DiscardStatus(index);
    outb(Register(index, reg::modemControl), lineOn);
    UartPurge(port, 'B');
    EndOfInterrupt(lastOpenOnSlave);
    EnableInterrupts();
}

void UartClose(std::uint8_t port) {
    UartPort* p = OpenPort(port);
    if (p == nullptr) return;
    const std::size_t index = Index(port);
    const std::uint8_t irq = p->irq;
    const bool wasEnabled = DisableKeeping();
    outb(Register(index, reg::interruptEnable), savedIer);
    p->isOpen = false;
    NoteOpenPorts();
    if (!SharedIrqStillOpen(index)) {
        // The port's own IRQ picks the controller: with ports on both, the one opened last would
        // name the other controller. Master line 2 stays unmasked for the slave's other users.
        MaskIrq(irq);
        SetInterruptVector(IrqVector(irq), savedVectors[irq]);
    }
    DiscardStatus(index);
    FreeRing(p->receive);
    FreeRing(p->transmit);
    Restore(wasEnabled);
}

void UartLowerDtr(std::uint8_t port) {
    if (OpenPort(port) == nullptr) return;
    const std::uint16_t modemControl = Register(Index(port), reg::modemControl);
    outb(modemControl, static_cast<std::uint8_t>(inb(modemControl) & ~mcr::dataTerminalReady));
}

void UartCloseAll() {
    for (std::uint8_t port = 1; port <= comPortCount; ++port) UartClose(port);
}

void UartPurge(std::uint8_t port, char which) {
    UartPort* p = OpenPort(port);
    if (p == nullptr) return;
    const std::size_t index = Index(port);
    const char letter = UpperCase(which);
    const bool wasEnabled = DisableKeeping();
    if (letter == 'I' || letter == 'B') {
        EmptyRing(p->receive);
        DiscardStatus(index);
    }
    if (letter == 'O' || letter == 'B') {
        EmptyRing(p->transmit);
        inb(Register(index, reg::interruptId));
        inb(Register(index, reg::modemStatus));
        inb(Register(index, reg::lineStatus));
    }
    Restore(wasEnabled);
}

// Gives up after transmitStallUs without progress, so the exit handler always gets to close; a
// silent card is not waited for at all.
void UartDrain(std::uint8_t port) {
    UartPort* p = OpenPort(port);
    if (p == nullptr || UartCardSilence(port).kind != UartSilence::Kind::none) return;  // nothing would move
    const std::uint16_t interruptEnable = Register(Index(port), reg::interruptEnable);
    WaitForTransmitter(*p, [&] { return RingEmpty(p->transmit) && (inb(interruptEnable) & ier::transmitterEmpty) == 0; });
}

std::uint16_t UartReceiveFree(std::uint8_t port) {
    const UartPort* p = OpenPort(port);
    if (p == nullptr) return 0;
    return RingFree(p->receive);
}

std::uint8_t UartReadChar(std::uint8_t port) {
    UartPort* p = OpenPort(port);
    if (p == nullptr) return 0;
    const bool wasEnabled = DisableKeeping();
    std::uint8_t ch = 0;
    RingTake(p->receive, ch);
    Restore(wasEnabled);
    return ch;
}

// When the transmit ring stays full without progress (no transmitter interrupts come), the wait
// gives up and the character is dropped; until the ring moves again later characters are dropped
// at once, so a dead transmitter slows nothing down.
void UartWriteChar(std::uint8_t port, std::uint8_t ch) {
    UartPort* p = OpenPort(port);
    if (p == nullptr) return;
    if (RingFull(p->transmit)) [[unlikely]] {
        if (!p->transmitStalled) p->transmitStalled = !WaitForTransmitter(*p, [&] { return !RingFull(p->transmit); });
        if (!p->isOpen || RingFull(p->transmit)) return;
    }
    p->transmitStalled = false;
    if (!p->sent) [[unlikely]] {
        p->sent = true;
        p->firstSentUs = MonotonicUs();
    }
    const std::uint16_t interruptEnable = Register(Index(port), reg::interruptEnable);
    const bool wasEnabled = DisableKeeping();
    RingPut(p->transmit, ch);
    outb(interruptEnable, inb(interruptEnable) | ier::transmitterEmpty);
    Restore(wasEnabled);
}

bool UartCarrier(std::uint8_t port) {
    if (!ValidPort(port) || UartCardSilence(port).kind != UartSilence::Kind::none) return false;
    return (inb(Register(Index(port), reg::modemStatus)) & msr::carrierDetect) != 0;
}

// Entered with interrupts disabled, from the vector of every open port's IRQ. Serves every pending
// condition of every open port, restarting the scan from the first after each, and only then ends
// the interrupt once at the controllers: an edge-triggered line gives no second chance.
void UartInterrupt() {
    std::array<std::uint32_t, comPortCount> left = openConditionLimits;  // by place, for this entry
    const std::size_t count = openCount;  // a port access never runs the program's own steps
    std::size_t next = 0;
    while (next < count) {
        if (left[next] != 0) {
            const std::size_t index = openIndices[next];
            const std::uint16_t base = portBase[index];
            const std::uint8_t id = inb(static_cast<std::uint16_t>(base + reg::interruptId));
            if ((id & iir::noInterruptPending) == 0) {
                --left[next];
                HandleCondition(ports[index], base, id);
                next = 0;
                continue;
            }
        }
        ++next;
    }
    EndOfInterrupt(endAtSlave);
}

void UartSetPortTable(const PerComPort<std::uint16_t>& bases, const PerComPort<std::uint8_t>& irqs) {
    portBase = bases;
    portIrq = irqs;
}

std::uint16_t UartReceiveSize(std::uint8_t port) {
    const UartPort* p = OpenPort(port);
    return p == nullptr ? 0 : p->receive.size;
}

UartSilence UartCardSilence(std::uint8_t port) {
    const UartPort* p = OpenPort(port);
    if (p == nullptr) return {};
    UartSilence silence{UartSilence::Kind::none, portBase[Index(port)], p->irq, -1};
    if (p->noCard) {
        silence.kind = UartSilence::Kind::noCard;
    } else if (p->sent && !p->interrupted && MonotonicUs() - p->firstSentUs >= noAnswerUs) {
        silence.kind = UartSilence::Kind::noInterrupt;
        const std::uint16_t requests = MaskedRequests();
        for (std::uint8_t irq = lowestCardIrq; irq < irqCount && silence.answeringIrq < 0; ++irq)
            if (irq != p->irq && (requests & (1u << irq)) != 0) silence.answeringIrq = irq;
    }
    return silence;
}
