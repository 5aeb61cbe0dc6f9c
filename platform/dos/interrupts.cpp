#include "platform/dos/interrupts.h"
#include "platform/base/scoped_flag.h"
#include "platform/dos/power_on.h"
#include "platform/dos/trace.h"

#include <array>

namespace {
// A vector nobody installed: the default BIOS handler that just returns.
void UnusedVector() {}
// The same for a software interrupt: the registers come back as they went in.
void NoHandler(RegisterRecord&) {}

std::array<InterruptVector, 256> vectors = [] {
    std::array<InterruptVector, 256> table{};
    table.fill(&UnusedVector);
    return table;
}();
bool interruptFlag = true;
bool delivering = false;
InterruptAcknowledge controller = nullptr;
constexpr int maxDeliveriesPerStep = 64;  // a stuck line must not hold the program forever

using interrupt_detail::requestLine;  // the controller may hold a deliverable request

void Update() {
    interrupt_detail::accepting = interruptFlag && !delivering && controller != nullptr;
    interrupt_detail::deliverable = requestLine && interrupt_detail::accepting;
}
// The same where nothing delivers at once: a request left deliverable ends the next port access.
void UpdateForPorts() {
    Update();
    if (interrupt_detail::deliverable) port_detail::FinishNextAccess();
}

// A delivery in progress, for its length: nothing else is deliverable meanwhile (it is entered
// only when a request was deliverable, so no delivery was in progress).
class Delivering {
public:
    Delivering() {
        delivering = true;
        interrupt_detail::accepting = interrupt_detail::deliverable = false;
    }
    ~Delivering() {
        delivering = false;
        UpdateForPorts();
    }
    Delivering(const Delivering&) = delete;
    Delivering& operator=(const Delivering&) = delete;
};
}  // namespace

bool interrupt_detail::deliverable = false;
bool interrupt_detail::accepting = false;
bool interrupt_detail::requestLine = false;

constinit std::array<SoftwareInterruptHandler, 256> interrupt_detail::softwareHandlers = [] {
    std::array<SoftwareInterruptHandler, 256> table{};
    table.fill(&NoHandler);
    return table;
}();
using interrupt_detail::softwareHandlers;

void SetSoftwareInterrupt(std::uint8_t number, SoftwareInterruptHandler handler) {
    softwareHandlers[number] = handler != nullptr ? handler : &NoHandler;
}
SoftwareInterruptHandler GetSoftwareInterrupt(std::uint8_t number) {
    return softwareHandlers[number] != &NoHandler ? softwareHandlers[number] : nullptr;
}

InterruptVector GetInterruptVector(std::uint8_t number) { return vectors[number]; }
void SetInterruptVector(std::uint8_t number, InterruptVector vector) {
    vectors[number] = vector != nullptr ? vector : &UnusedVector;
}

void DisableInterrupts() {
    interruptFlag = false;
    interrupt_detail::accepting = interrupt_detail::deliverable = false;
}
void EnableInterrupts() {
    interruptFlag = true;
    Update();
    DeliverInterrupts();
}
bool InterruptsEnabled() { return interruptFlag; }

void ConnectInterruptController(InterruptAcknowledge acknowledge) {
    controller = acknowledge;
    requestLine = true;
    UpdateForPorts();
}

void interrupt_detail::Deliver() {
    const Delivering deliveringNow;
    for (int i = 0; i < maxDeliveriesPerStep; ++i) {
        const int vector = controller();
        if (vector < 0) {
            requestLine = false;  // until the controller raises it again
            break;
        }
        if (Tracing(TraceKind::Irq)) Trace(TraceKind::Irq, "vector %02X delivered", vector);
        // The processor clears the flag on entry; the routine's return restores it. Nothing is
        // deliverable meanwhile (a delivery is in progress), so the end of the delivery updates.
        const ScopedFlag insideRoutine(interruptFlag, false);
        vectors[static_cast<std::uint8_t>(vector)]();
    }
}

void ResetInterrupts() {
    softwareHandlers.fill(&NoHandler);
    vectors.fill(&UnusedVector);
    interruptFlag = true;
    delivering = false;
    requestLine = false;
    controller = nullptr;
    Update();
}
