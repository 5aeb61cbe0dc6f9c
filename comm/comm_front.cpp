#include "comm/comm_front.h"

#include "comm/fossil.h"
#include "comm/uart_driver.h"
#include "platform/dos/machine_steps.h"

namespace {
constexpr std::uint16_t defaultRingSize = 2048;
constexpr std::int32_t fossilMaxRate = 19200;

struct FrontState {
    bool lineReady = false;
    std::uint16_t receiveRingSize = defaultRingSize;
    std::uint16_t transmitRingSize = defaultRingSize;
    std::uint8_t activePort = 1;
};
FrontState front;

bool UsingFossil() { return comm_detail::usingFossil; }
}  // namespace

bool comm_detail::usingFossil = false;

void CommInit() {
    comm_detail::usingFossil = false;
    front.activePort = 1;
    front.receiveRingSize = front.transmitRingSize = defaultRingSize;
    front.lineReady = false;
    FossilSelectPort(0);
}

void SelectFossil() { comm_detail::usingFossil = true; }
void SelectInternalUart() { comm_detail::usingFossil = false; }

void GetDefaultPortTable(PerComPort<std::uint16_t>& addresses, PerComPort<std::uint8_t>& irqs) {
    addresses = defaultPortBase;
    irqs = defaultPortIrq;
}

void SetPortTable(const PerComPort<std::uint16_t>& addresses, const PerComPort<std::uint8_t>& irqs) {
    UartSetPortTable(addresses, irqs);
}

void CommOpen(std::uint8_t port) {
    front.activePort = port;
    if (UsingFossil()) {
        FossilDeinit();  // still addresses the port of the previous open
        FossilSelectPort(static_cast<std::uint16_t>(port - 1));
        front.lineReady = FossilInit();
    } else {
        UartCloseAll();
        front.lineReady = UartOpen(port, front.receiveRingSize, front.transmitRingSize);
    }
}

std::string CommPortProblem(std::uint8_t port) { return UsingFossil() ? std::string() : UartTableProblem(port); }

void CommSetSpeed(std::int32_t rate) {
    // The cap also keeps the cast in range: 115200 becomes 19200, where a bare 16-bit cast would
    // give 49664.
    if (UsingFossil())
        FossilSetSpeed(static_cast<std::uint16_t>(rate < fossilMaxRate ? rate : fossilMaxRate));
    else
        UartSetLine(front.activePort, rate, 8, 'N', 1);
}

// The port read once: only an open changes it, and the checks of a port known valid fold.
void comm_detail::UartSendChar(std::uint8_t ch) {
    const std::uint8_t port = front.activePort;
    while (UartMustWait(port)) {
        // Nobody is there to take it: the byte is lost, as a FOSSIL loses it, and the door's next
        // look at the carrier ends it as a carrier lost.
        if (!CommCarrier()) return;
        MachineIdle();  // the wait costs no CPU, and a virtual clock moves on
    }
    UartWriteChar(port, ch);
}

void CommReceiveChar(std::uint8_t& ch) {
    if (UsingFossil())
        FossilReceiveChar(ch);
    else
        ch = UartReadChar(front.activePort);
}

bool comm_detail::UartCharWaiting() { return ::UartCharWaiting(front.activePort); }

bool CommCarrier() { return UsingFossil() ? FossilCarrier() : UartCarrier(front.activePort); }

UartSilence CommLineSilence() { return UsingFossil() ? UartSilence{} : UartCardSilence(front.activePort); }

void CommFlushOutput() {
    if (UsingFossil())
        FossilFlushOutput();
    else
        UartDrain(front.activePort);
}

void CommPurgeOutput() {
    if (UsingFossil())
        FossilPurgeOutput();
    else
        UartPurge(front.activePort, 'O');
}

void CommHangUp() {
    if (UsingFossil())
        FossilLowerDtr();
    else
        UartLowerDtr(front.activePort);
}

void CommClose() {
    if (UsingFossil())
        FossilDeinit();
    else
        UartCloseAll();
}

bool CommLineReady() { return front.lineReady; }
std::uint8_t CommActivePort() { return front.activePort; }
std::uint16_t CommFossilPort() { return FossilPort(); }
