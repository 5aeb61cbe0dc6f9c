#include "platform/pc/fossil_driver.h"

#include <array>
#include <cstdint>

#include "platform/base/table_checks.h"
#include "platform/dos/interrupts.h"
#include "platform/pc/com_lines.h"
#include "platform/pc/machine.h"

namespace {
constexpr std::uint8_t fossilInterrupt = 0x14;

namespace fn {
constexpr std::uint8_t setSpeed = 0x00;
constexpr std::uint8_t transmit = 0x01;
constexpr std::uint8_t receive = 0x02;
constexpr std::uint8_t status = 0x03;
constexpr std::uint8_t initialise = 0x04;
constexpr std::uint8_t deinitialise = 0x05;
constexpr std::uint8_t terminalReady = 0x06;
constexpr std::uint8_t flushOutput = 0x08;
constexpr std::uint8_t purgeOutput = 0x09;
}  // namespace fn

// Line status (AH) and modem status (AL), laid out as the UART's registers are.
namespace lineStatus {
constexpr std::uint8_t dataReady = 0x01;
constexpr std::uint8_t transmitRoom = 0x20;
constexpr std::uint8_t transmitEmpty = 0x40;
constexpr std::uint8_t timeout = 0x80;
}  // namespace lineStatus
namespace modemStatus {
constexpr std::uint8_t alwaysSet = 0x08;  // FOSSIL drivers report it set whatever the modem says
constexpr std::uint8_t carrierDetect = 0x80;
}  // namespace modemStatus

constexpr std::uint16_t signature = 0x1954;
constexpr std::uint8_t highestFunction = 0x1B;
constexpr std::uint8_t revision = 5;

// Function 00h: bits 7..5 of AL select the rate.
constexpr int rateShift = 5;
constexpr auto rateByCode = std::to_array<long>({19200, 38400, 300, 600, 1200, 2400, 4800, 9600});
static_assert(rateByCode.size() == 1 << (8 - rateShift) && KeysUnique(rateByCode), "one rate for each code");

// Per port: its line, and the status word last answered with the line's change count it was
// made at. A screen asks the status before every character and the line changes only now and
// then, so the word is made again only when the count moved.
constexpr std::uint64_t noCount = ~std::uint64_t{0};  // a count the line never reaches: no word yet
struct PortState {
    int comPort = 0;
    ComLineOutput* output = nullptr;  // written in line, a byte a transmit; it keeps the change count
    std::uint64_t statusAt = noCount;
    std::uint16_t status = 0;
};
// The ports in service (between initialisation and de-initialisation) point at their state, by
// DX: the handler's first test is one look-up.
struct DriverState {
    std::array<PortState, comPortCount> ports{};
    std::array<PortState*, comPortCount> inService{};
};
DriverState driver;

PortState& Port(int comPort) { return driver.ports[static_cast<std::size_t>(comPort - 1)]; }

// The COM port (1..4) that DX addresses, or 0 for a port this machine does not have.
int ComPortOf(const RegisterRecord& r) { return r.dx < comPortCount ? r.dx + 1 : 0; }

std::uint16_t PortStatus(const ComLineState& state) {
    std::uint8_t line = 0;
    std::uint8_t modem = modemStatus::alwaysSet;
    if (state.dataWaiting) line |= lineStatus::dataReady;
    if (state.carrier) {
        modem |= modemStatus::carrierDetect;
        if (state.room) line |= lineStatus::transmitRoom;
        if (state.outputEmpty) line |= lineStatus::transmitEmpty;
    } else {
        line |= lineStatus::transmitRoom | lineStatus::transmitEmpty;  // nothing ever waits to leave
    }
    return static_cast<std::uint16_t>(line << 8 | modem);
}

[[gnu::noinline]] void AnswerStatusMadeAgain(RegisterRecord& r, PortState& p, std::uint64_t now) {
    p.status = PortStatus(ComLines().state(p.comPort));
    p.statusAt = now;
    r.ax = p.status;
}

// AX: the status word of the line as it stands. The port's output keeps the change count; a
// transmit hands it over as it holds it (a byte queued may alias anything, so p's would be read
// again).
void AnswerStatus(RegisterRecord& r, PortState& p, const ComLineOutput& out) {
    const std::uint64_t now = out.changes;
    if (p.statusAt != now) return AnswerStatusMadeAgain(r, p, now);
    r.ax = p.status;
}
void AnswerStatus(RegisterRecord& r, PortState& p) { AnswerStatus(r, p, *p.output); }

[[gnu::noinline]] void StepAndAnswerStatus(RegisterRecord& r, PortState& p) {
    MachinePortStepFinish();
    AnswerStatus(r, p);
}

// The end of a status or a transmit: the machine's step, then the status word. In the common
// case this calls nothing, so the handler's fast path needs no saved registers.
void StepAndAnswer(RegisterRecord& r, PortState& p, const ComLineOutput& out) {
    if (!MachinePortStepQuick()) return StepAndAnswerStatus(r, p);
    AnswerStatus(r, p, out);
}

void SetSpeed(RegisterRecord& r, PortState& p) {
    ComLines().setSpeed(p.comPort, rateByCode[r.al() >> rateShift]);
    AnswerStatus(r, p);
}

// A full queue (with the carrier kept) waits for room; without a carrier the byte is lost.
[[gnu::noinline]] void TransmitWaiting(RegisterRecord& r, PortState& p) {
    if (WaitForComLineRoom(p.comPort)) ComLineWrite(*p.output, r.al());
    MachinePortStep();
    AnswerStatus(r, p);
}

void Transmit(RegisterRecord& r, PortState& p) {
    ComLineOutput& out = *p.output;
    if (!ComLineWrite(out, r.al())) return TransmitWaiting(r, p);
    StepAndAnswer(r, p, out);
}

void ReceiveWaiting(RegisterRecord& r, int comPort) {
    for (;;) {
        MachinePortStep();
        std::uint8_t byte = 0;
        if (ComLines().readByte(comPort, byte)) {
            r.ax = byte;
            return;
        }
        if (!ComLines().carrier(comPort) || !MachineWaitStep()) {
            r.ax = static_cast<std::uint16_t>(lineStatus::timeout << 8);
            return;
        }
    }
}

// Answered from the state the last pump left; the pump itself is rate-limited, so a key check
// before every character costs no system call.
void Status(RegisterRecord& r, PortState& p) { StepAndAnswer(r, p, *p.output); }

void Deinitialise(int comPort) {
    if (comPort != 0) driver.inService[static_cast<std::size_t>(comPort - 1)] = nullptr;
}

// The driver writes a line's output queue in line and reads its change count there: on a line
// service that keeps none the port is without a line, as one that does not come up, and out of
// service if it served before (its output was another service's).
void Initialise(RegisterRecord& r, int comPort) {
    if (comPort == 0) return;
    if (ComLinesConnected() && ComLines().output == nullptr) return Deinitialise(comPort);
    if (!OpenComLine(comPort)) return;
    ComLineOutput* output = ComLines().output(comPort);
    if (output == nullptr) {
        ComLines().close(comPort);
        return Deinitialise(comPort);
    }
    PortState& p = Port(comPort);
    driver.inService[static_cast<std::size_t>(comPort - 1)] = &p;
    p.comPort = comPort;
    p.output = output;
    p.statusAt = noCount;
    r.ax = signature;
    r.setBl(highestFunction);
    r.setBh(revision);
}

// A port not initialised (or not on this machine) acts as one with nothing attached: it never
// receives, and whatever it is given is lost at once.
void AnswerWithoutLine(RegisterRecord& r) {
    switch (r.ah()) {
        case fn::setSpeed:
        case fn::transmit:
        case fn::status: r.ax = PortStatus(ComLineState{}); break;
        case fn::receive: r.ax = static_cast<std::uint16_t>(lineStatus::timeout << 8); break;
        default: break;
    }
}

// A port serves only between its initialisation and de-initialisation; before, it acts as a port
// with nothing attached.
int ActivePortOf(const RegisterRecord& r) {
    const int comPort = ComPortOf(r);
    return comPort != 0 && driver.inService[static_cast<std::size_t>(comPort - 1)] != nullptr ? comPort : 0;
}

// Every function but a status or a transmit on a port in service.
[[gnu::noinline]] void OtherFunction(RegisterRecord& r) {
    const std::uint8_t function = r.ah();
    const int comPort = function == fn::initialise || function == fn::deinitialise ? ComPortOf(r) : ActivePortOf(r);
    if (comPort == 0 && function != fn::initialise && function != fn::deinitialise) {
        AnswerWithoutLine(r);
        return;
    }
    switch (function) {
        case fn::setSpeed: SetSpeed(r, Port(comPort)); break;
        case fn::transmit: Transmit(r, Port(comPort)); break;
        case fn::receive: ReceiveWaiting(r, comPort); break;
        case fn::status: Status(r, Port(comPort)); break;
        case fn::initialise: Initialise(r, comPort); break;
        case fn::deinitialise: Deinitialise(comPort); break;
        case fn::terminalReady:
            if (r.al() == 0) ComLines().hangUp(comPort);  // raising it again changes nothing
            break;
        case fn::flushOutput: FlushComLine(comPort); break;
        case fn::purgeOutput: ComLines().purgeOutput(comPort); break;
        default: break;  // not offered: the registers come back as they went in
    }
}

// A screen's every character is a status (the key check) and a transmit on a port in service:
// those are tested first, and every other call goes out of line.
void FossilInterrupt(RegisterRecord& r) {
    if (r.dx < comPortCount) {
        if (PortState* p = driver.inService[r.dx]) {
            if (r.ah() == fn::status) return Status(r, *p);
            if (r.ah() == fn::transmit) return Transmit(r, *p);
        }
    }
    OtherFunction(r);
}
}  // namespace

void BootFossilDriver() {
    driver = DriverState{};
    SetSoftwareInterrupt(fossilInterrupt, &FossilInterrupt);
}

void ShutdownFossilDriver() {
    if (GetSoftwareInterrupt(fossilInterrupt) == &FossilInterrupt) SetSoftwareInterrupt(fossilInterrupt, nullptr);
    driver = DriverState{};
}
