#include "platform/pc/uart8250.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "platform/base/table_checks.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/machine.h"
#include "platform/pc/pic8259.h"

namespace {
namespace reg {
// With the divisor latch open, offsets 0 and 1 are the divisor's low and high bytes.
constexpr std::uint16_t receiveBuffer = 0;    // read
constexpr std::uint16_t transmitHolding = 0;  // write
constexpr std::uint16_t interruptEnable = 1;
constexpr std::uint16_t interruptId = 2;      // read; writes are the FIFO control of later chips
constexpr std::uint16_t lineControl = 3;
constexpr std::uint16_t modemControl = 4;
constexpr std::uint16_t lineStatus = 5;
constexpr std::uint16_t modemStatus = 6;
constexpr std::uint16_t scratch = 7;
constexpr std::uint16_t count = 8;
}  // namespace reg

namespace ier {
constexpr std::uint8_t receivedData = 0x01;
constexpr std::uint8_t transmitterEmpty = 0x02;
constexpr std::uint8_t receiverLineStatus = 0x04;
constexpr std::uint8_t modemStatus = 0x08;
constexpr std::uint8_t writable = 0x0F;
}  // namespace ier

namespace iir {
constexpr std::uint8_t noInterruptPending = 0x01;
constexpr std::uint8_t receiverLineStatus = 0x06;
constexpr std::uint8_t receivedData = 0x04;
constexpr std::uint8_t transmitterEmpty = 0x02;
constexpr std::uint8_t modemStatus = 0x00;
}  // namespace iir

namespace lcr {
constexpr std::uint8_t wordLengthMask = 0x03;  // 5 + value data bits
constexpr std::uint8_t twoStopBits = 0x04;
constexpr std::uint8_t parityEnable = 0x08;
constexpr std::uint8_t divisorLatchAccess = 0x80;
}  // namespace lcr

namespace mcr {
constexpr std::uint8_t dataTerminalReady = 0x01;
constexpr std::uint8_t out2 = 0x08;      // enables the card's interrupt driver
constexpr std::uint8_t writable = 0x1F;  // DTR, RTS, OUT1, OUT2, loop (loopback is not emulated)
}  // namespace mcr

namespace lsr {
constexpr std::uint8_t dataReady = 0x01;
constexpr std::uint8_t overrunError = 0x02;
constexpr std::uint8_t errors = 0x1E;  // overrun, parity, framing, break: cleared by reading
constexpr std::uint8_t transmitterHoldingEmpty = 0x20;
constexpr std::uint8_t transmitterEmpty = 0x40;
}  // namespace lsr

namespace msr {
constexpr std::uint8_t deltaClearToSend = 0x01;
constexpr std::uint8_t deltaCarrierDetect = 0x08;
constexpr std::uint8_t deltas = 0x0F;  // cleared by reading
constexpr std::uint8_t clearToSend = 0x10;
constexpr std::uint8_t carrierDetect = 0x80;
}  // namespace msr

constexpr std::uint32_t divisorClockHz = 115200;  // 1.8432 MHz crystal / 16
constexpr std::uint32_t divisorZeroMeans = 0x10000;
// The chip's reset leaves the divisor alone; this machine's BIOS left 9600 bps behind.
constexpr std::uint16_t powerOnDivisor = 12;
constexpr std::uint64_t backlogCharacters = 16;
constexpr std::uint8_t floatingBus = 0xFF;
constexpr std::uint64_t unsampled = 1;  // a change count no sample left in linesAt (0 there)

struct Uart {
    bool installed = false;
    std::uint16_t base = 0;
    IrqLine irqLine;
    const ComLineService* line = nullptr;  // the far side
    int com = 0;
    bool answered = false;  // the line came up when the program raised DTR
    // The line's modem lines as last sampled, asked again only when its change count moved (no
    // count: at every sample). changes is the count once a sample took it, else a constant that
    // never equals linesAt, so the test at every MSR read is one comparison.
    const std::uint64_t* lineChanges = nullptr;
    const std::uint64_t* changes = &unsampled;
    // The line's output queue, written in line (null: through the service), known as lineChanges is.
    ComLineOutput* output = nullptr;
    std::uint64_t linesAt = 0;
    ComLineState lines{};

    std::uint8_t rbr = 0, thr = 0, ier = 0, lcr = 0, mcr = 0, msr = 0, scratch = 0;
    std::uint8_t lsr = 0;  // data ready and the error bits; the transmitter bits follow thrFull
    std::uint16_t divisor = powerOnDivisor;
    std::uint16_t announcedDivisor = powerOnDivisor;
    bool thrFull = false;
    // The interrupt sources pending, as IER's bits, kept as each changes: errors or data ready in
    // LSR, the THRE indication (set when THR empties, cleared by reading IIR), deltas in MSR. IIR
    // is the first of them that IER enables, made only when the program reads it.
    std::uint8_t pending = 0;
    std::uint8_t driving = 0;  // IER while OUT2 lets the chip drive its line, else 0
    bool irqHigh = false;

    std::uint64_t nextArrivalUs = 0;
    std::uint64_t rbrSinceUs = 0;
    bool rbrSeenByStep = false;  // a machine step passed with the byte unread
};
std::array<Uart, comPortCount> chips;

bool LatchOpen(const Uart& u) { return (u.lcr & lcr::divisorLatchAccess) != 0; }

struct InterruptSource {
    std::uint8_t enableBit;
    std::uint8_t id;
};
// Highest priority first, as the datasheet ranks them.
constexpr auto interruptPriority = std::to_array<InterruptSource>({
    {ier::receiverLineStatus, iir::receiverLineStatus},
    {ier::receivedData, iir::receivedData},
    {ier::transmitterEmpty, iir::transmitterEmpty},
    {ier::modemStatus, iir::modemStatus},
});
static_assert(KeysUnique(interruptPriority, [](const InterruptSource& s) { return s.enableBit; }) &&
                  KeysUnique(interruptPriority, [](const InterruptSource& s) { return s.id; }),
              "each source once");
static_assert([] {
    std::uint8_t enables = 0;
    for (const InterruptSource& source : interruptPriority) enables |= source.enableBit;
    return enables == ier::writable;
}(), "every interrupt the IER enables has its place");

// The identification register for each set of enabled pending sources (bits as in IER): the
// first of them by priority. Looked up at every read of it, so made once.
constexpr std::array<std::uint8_t, 16> identificationFor = [] {
    std::array<std::uint8_t, 16> table{};
    for (unsigned set = 0; set < table.size(); ++set) {
        table[set] = iir::noInterruptPending;
        for (const InterruptSource& source : interruptPriority)
            if ((set & source.enableBit) != 0) {
                table[set] = source.id;
                break;
            }
    }
    return table;
}();

void SetPending(Uart& u, std::uint8_t source) { u.pending |= source; }
void ClearPending(Uart& u, std::uint8_t source) { u.pending &= static_cast<std::uint8_t>(~source); }

std::uint8_t Identification(const Uart& u) { return identificationFor[u.pending & u.ier]; }

void NoteDriving(Uart& u) { u.driving = (u.mcr & mcr::out2) != 0 ? u.ier : 0; }

// After every change: the card's interrupt line, up while an enabled source is pending and OUT2
// lets the chip drive it.
void Recompute(Uart& u) {
    const bool high = (u.pending & u.driving) != 0;
    if (high == u.irqHigh) return;
    u.irqHigh = high;
    SetIrqLine(u.irqLine, high);
}

std::uint32_t EffectiveDivisor(const Uart& u) { return u.divisor == 0 ? divisorZeroMeans : u.divisor; }

std::uint64_t CharacterUs(const Uart& u) {
    const std::uint64_t bits = 1 + 5 + (u.lcr & lcr::wordLengthMask) + ((u.lcr & lcr::parityEnable) ? 1 : 0) +
                               ((u.lcr & lcr::twoStopBits) ? 2 : 1);
    return bits * EffectiveDivisor(u) * 1'000'000 / divisorClockHz;
}

void AnnounceSpeed(Uart& u) {
    u.announcedDivisor = u.divisor;
    if (u.line != nullptr) u.line->setSpeed(u.com, static_cast<std::int32_t>(divisorClockHz / EffectiveDivisor(u)));
}

[[gnu::always_inline]] inline void TryTransmit(Uart& u) {
    if (!u.thrFull) return;
    // Without a carrier nobody is there to take the byte: it is lost.
    if (u.line != nullptr) {
        const bool taken = u.output != nullptr ? ComLineWrite(*u.output, u.thr) : u.line->writeByte(u.com, u.thr);
        if (!taken && u.line->carrier(u.com)) return;
    }
    u.thrFull = false;
    SetPending(u, ier::transmitterEmpty);
}

// MSR holds the line's modem lines while the line's change count stands still.
bool LinesUnchanged(const Uart& u) { return *u.changes == u.linesAt; }
void ForgetLines(Uart& u) {
    u.changes = &unsampled;
    u.linesAt = 0;
}

// The line's modem lines into MSR, a delta for each that moved. Out of line: a screen byte reads
// MSR twice, with the lines unchanged.
[[gnu::noinline]] void SampleLine(Uart& u) {
    std::uint8_t lines = 0;
    if (u.line != nullptr) {
        if (u.lineChanges != nullptr) {
            u.changes = u.lineChanges;
            u.linesAt = *u.changes;
        }
        u.lines = u.line->state(u.com);
        if (u.lines.room) lines |= msr::clearToSend;
        if (u.lines.carrier) lines |= msr::carrierDetect;
    }
    const std::uint8_t changed = (u.msr ^ lines) & (msr::clearToSend | msr::carrierDetect);
    if (changed & msr::clearToSend) u.msr |= msr::deltaClearToSend;
    if (changed & msr::carrierDetect) u.msr |= msr::deltaCarrierDetect;
    u.msr = static_cast<std::uint8_t>((u.msr & msr::deltas) | lines);
    if ((u.msr & msr::deltas) != 0) SetPending(u, ier::modemStatus);
}

void SampleModemLines(Uart& u) {
    if (!LinesUnchanged(u)) SampleLine(u);
}

// The next byte of the line into the receive buffer, when one is due. A byte still unread there is
// lost.
void TakeFromLine(Uart& u) {
    if ((u.mcr & mcr::dataTerminalReady) == 0 || u.line == nullptr) return;
    const std::uint64_t now = MonotonicUs();
    if (now < u.nextArrivalUs) return;
    std::uint8_t byte = 0;
    if (!u.line->readByte(u.com, byte)) return;
    if (u.lsr & lsr::dataReady) {
        u.lsr |= lsr::overrunError;
        SetPending(u, ier::receiverLineStatus);
    }
    u.rbr = byte;
    u.lsr |= lsr::dataReady;
    SetPending(u, ier::receivedData);
    u.rbrSinceUs = now;
    u.rbrSeenByStep = false;
    const std::uint64_t characterUs = CharacterUs(u);
    const std::uint64_t backlogUs = backlogCharacters * characterUs;
    const std::uint64_t earliest = now > backlogUs ? now - backlogUs : 0;
    u.nextArrivalUs = std::max(u.nextArrivalUs, earliest) + characterUs;
}

// A machine step: the line moves on without the program.
void Step(Uart& u) {
    TryTransmit(u);
    SampleModemLines(u);
    if ((u.lsr & lsr::dataReady) == 0)
        TakeFromLine(u);
    else if (!u.rbrSeenByStep)
        u.rbrSeenByStep = true;
    else if (MonotonicUs() - u.rbrSinceUs >= CharacterUs(u))
        TakeFromLine(u);
    Recompute(u);
}

void StepChips() {
    for (Uart& u : chips)
        if (u.installed) Step(u);
}

// The reads that change the chip, out of line: the common read then calls nothing and needs no
// frame of its own.
[[gnu::noinline]] std::uint8_t ReadIdentificationOfThre(Uart& u) {
    ClearPending(u, ier::transmitterEmpty);  // reading it is what clears the indication
    Recompute(u);
    return iir::transmitterEmpty;
}
[[gnu::noinline]] std::uint8_t ReadLineStatusWithErrors(Uart& u, std::uint8_t value) {
    u.lsr &= static_cast<std::uint8_t>(~lsr::errors);
    ClearPending(u, ier::receiverLineStatus);
    Recompute(u);
    return value;
}
[[gnu::noinline]] std::uint8_t ReadModemStatusSampling(Uart& u) {
    // Deltas this sample finds are read and cleared at once: the interrupt changes only when
    // deltas were pending before.
    const bool deltasPending = (u.msr & msr::deltas) != 0;
    SampleModemLines(u);
    const std::uint8_t value = u.msr;
    if ((value & msr::deltas) == 0) return value;
    u.msr &= static_cast<std::uint8_t>(~msr::deltas);
    ClearPending(u, ier::modemStatus);
    if (deltasPending) Recompute(u);
    return value;
}

// A read recomputes the chip's interrupt only where it may clear a pending source. In line in each
// register's own handler (registersByOffset), where the offset is known.
[[gnu::always_inline]] inline std::uint8_t ReadRegister(Uart& u, std::uint16_t offset) {
    assert(offset < reg::count && "the bus decodes eight ports per chip");
    switch (offset) {
        case reg::receiveBuffer: {
            if (LatchOpen(u)) return static_cast<std::uint8_t>(u.divisor & 0xFF);
            const std::uint8_t value = u.rbr;
            u.lsr &= static_cast<std::uint8_t>(~lsr::dataReady);
            ClearPending(u, ier::receivedData);
            TakeFromLine(u);
            Recompute(u);
            return value;
        }
        case reg::interruptEnable: return LatchOpen(u) ? static_cast<std::uint8_t>(u.divisor >> 8) : u.ier;
        case reg::interruptId: {
            const std::uint8_t value = Identification(u);
            return value == iir::transmitterEmpty ? ReadIdentificationOfThre(u) : value;
        }
        case reg::lineControl: return u.lcr;  // reading these changes nothing
        case reg::modemControl: return u.mcr;
        case reg::lineStatus: {
            std::uint8_t value = u.lsr;
            if (!u.thrFull) value |= lsr::transmitterHoldingEmpty | lsr::transmitterEmpty;
            return (u.lsr & lsr::errors) != 0 ? ReadLineStatusWithErrors(u, value) : value;
        }
        case reg::modemStatus:
            // The common read: the line's modem lines as sampled, no deltas to clear.
            return LinesUnchanged(u) && (u.msr & msr::deltas) == 0 ? u.msr : ReadModemStatusSampling(u);
        case reg::scratch: return u.scratch;
        default: return floatingBus;
    }
}

// DTR up: the line opens as a modem answers, at the speed the chip set; DTR down: it hangs up
// (it is closed as ever at the end).
void TerminalReadyChanged(Uart& u, bool ready) {
    if (!ready) {
        if (u.answered) u.line->hangUp(u.com);
        return;
    }
    if (!OpenComLine(*u.line, u.com)) return;
    u.answered = true;
    u.lineChanges = u.line->changes != nullptr ? u.line->changes(u.com) : nullptr;
    u.output = u.line->output != nullptr ? u.line->output(u.com) : nullptr;
    ForgetLines(u);
    AnnounceSpeed(u);
}

// A write recomputes the chip's interrupt where it may change a source, the enables or OUT2.
[[gnu::always_inline]] inline void WriteRegister(Uart& u, std::uint16_t offset, std::uint8_t value) {
    assert(offset < reg::count && "the bus decodes eight ports per chip");
    switch (offset) {
        case reg::transmitHolding:
            if (LatchOpen(u)) {
                u.divisor = static_cast<std::uint16_t>((u.divisor & 0xFF00) | value);
            } else {
                u.thr = value;  // a byte still waiting there is overwritten
                u.thrFull = true;
                ClearPending(u, ier::transmitterEmpty);
                TryTransmit(u);
            }
            break;
        case reg::interruptEnable:
            if (LatchOpen(u)) {
                u.divisor = static_cast<std::uint16_t>((value << 8) | (u.divisor & 0xFF));
            } else {
                // Enabling the transmitter interrupt with the holding register empty raises it
                // anew: drivers toggle the bit to re-arm it.
                const bool rising = (value & ier::transmitterEmpty) != 0 && (u.ier & ier::transmitterEmpty) == 0;
                u.ier = value & ier::writable;
                NoteDriving(u);
                if (rising && !u.thrFull) SetPending(u, ier::transmitterEmpty);
            }
            break;
        case reg::lineControl: {
            const bool closing = LatchOpen(u) && (value & lcr::divisorLatchAccess) == 0;
            u.lcr = value;
            if (closing && u.divisor != u.announcedDivisor) AnnounceSpeed(u);
            return;
        }
        case reg::modemControl: {
            const std::uint8_t terminalReadyBefore = u.mcr & mcr::dataTerminalReady;
            u.mcr = value & mcr::writable;
            NoteDriving(u);
            Recompute(u);
            // Last, with the chip consistent: a modem may take its time to answer.
            const std::uint8_t terminalReady = u.mcr & mcr::dataTerminalReady;
            if (terminalReady != terminalReadyBefore && u.line != nullptr) TerminalReadyChanged(u, terminalReady != 0);
            return;
        }
        case reg::scratch: u.scratch = value; return;
        default: return;  // FIFO control, and the status registers' factory-test writes
    }
    Recompute(u);
}

[[gnu::always_inline]] inline std::uint8_t ReadPort(void* context, std::uint16_t offset) {
    return ReadRegister(*static_cast<Uart*>(context), offset);
}
[[gnu::always_inline]] inline void WritePort(void* context, std::uint16_t offset, std::uint8_t value) {
    WriteRegister(*static_cast<Uart*>(context), offset, value);
}
constexpr auto registers = registersByOffset<reg::count, &ReadPort, &WritePort>;

Uart* Chip(int com) { return com >= 1 && com <= comPortCount ? &chips[static_cast<std::size_t>(com - 1)] : nullptr; }
}  // namespace

bool InstallUart8250(int com, std::uint16_t base, std::uint8_t irq) {
    Uart* u = Chip(com);
    if (u == nullptr) return false;
    RemoveUart8250(com);
    *u = Uart{};
    u->base = base;
    u->irqLine = JumperIrqLine(irq, 1u << (com - 1));
    if (!ClaimIoPorts(base, reg::count, {registers.data(), u})) return false;
    u->installed = true;
    ConnectDeviceStep(&StepChips);
    return true;
}

void RemoveUart8250(int com) {
    Uart* u = Chip(com);
    if (u == nullptr || !u->installed) return;
    TryTransmit(*u);  // the last byte still leaves the shift register
    if (u->irqHigh) SetIrqLine(u->irqLine, false);
    ReleaseIoPorts(u->base);
    const ComLineService* answeredLine = u->answered ? u->line : nullptr;
    *u = Uart{};
    if (std::none_of(chips.begin(), chips.end(), [](const Uart& c) { return c.installed; }))
        DisconnectDeviceStep(&StepChips);
    // The wire still carries what the program sent before it ended. A signal or the test clock's
    // deadline only cuts this short: the program has ended already.
    if (answeredLine != nullptr) try {
            FlushComLine(*answeredLine, com);
        } catch (const ProgramEnded&) {
        }
}

void ConnectUartFarSide(int com, const ComLineService* line) {
    Uart* u = Chip(com);
    if (u == nullptr || !u->installed) return;
    u->line = line;
    u->com = com;
    u->answered = false;
    u->lineChanges = nullptr;  // the new line's count and output are known once DTR opens it
    u->output = nullptr;
    ForgetLines(*u);
    AnnounceSpeed(*u);
    SampleModemLines(*u);
    u->msr &= static_cast<std::uint8_t>(~msr::deltas);  // plugging in is not a change the chip saw
    ClearPending(*u, ier::modemStatus);
    Recompute(*u);
}
