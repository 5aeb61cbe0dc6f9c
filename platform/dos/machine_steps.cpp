#include "platform/dos/machine_steps.h"

namespace {
MachineSteps connected{nullptr, nullptr, nullptr, nullptr};
}

void ConnectMachine(const MachineSteps& steps) { connected = steps; }

void MachinePump() {
    if (connected.pump != nullptr) connected.pump();
}

void MachineIdle() {
    if (connected.idle != nullptr) connected.idle();
}

void MachineSleepUntil(std::uint64_t untilUs) {
    if (connected.sleepUntil != nullptr) connected.sleepUntil(untilUs);
}

void MachineDosCall() {
    if (connected.dosCall != nullptr) connected.dosCall();
}
