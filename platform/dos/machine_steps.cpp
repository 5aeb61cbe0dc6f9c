#include "platform/dos/machine_steps.h"

#include "platform/dos/clock.h"

MachineSteps machine_steps_detail::connected{nullptr, nullptr, nullptr, nullptr};
unsigned machine_steps_detail::stepsUntilClockRead = 1;
volatile std::sig_atomic_t machine_steps_detail::pendingSignal = 0;

namespace {
using machine_steps_detail::connected;
ProgramIdleWork idleWork = nullptr;
bool inIdleWork = false;

void RunIdleWork() {
    if (idleWork == nullptr || inIdleWork) return;
    inIdleWork = true;
    try {
        idleWork();
    } catch (...) {
        inIdleWork = false;
        throw;
    }
    inIdleWork = false;
}
}  // namespace

void SetProgramIdleWork(ProgramIdleWork work) { idleWork = work; }

void ConnectMachine(const MachineSteps& steps) { connected = steps; }

void MachineIdle() {
    if (connected.idle != nullptr) connected.idle();
    RunIdleWork();
}

void MachineSleepUntil(std::uint64_t untilUs) {
    if (connected.sleepUntil != nullptr)
        connected.sleepUntil(untilUs);
    // With no machine under the program nothing can happen during a wait: a virtual clock moves
    // to its end at once (a real one is waited for).
    else if (ClockIsVirtual() && MonotonicUs() < untilUs)
        AdvanceVirtualUs(untilUs - MonotonicUs());
    RunIdleWork();
}

void MachineDosCall() {
    if (connected.dosCall != nullptr) connected.dosCall();
}
