#include "platform/pc/machine.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/machine_steps.h"
#include "platform/dos/program_status.h"
#include "platform/host/host_pollers.h"
#include "support/door_test.h"

namespace {
using MachineSteps = DoorTest;

bool hostDelivered = false;
bool cardSawIt = false;

// A host line that delivers a byte in its pump, and a card that looks for it in its step.
void HostPump(bool) { hostDelivered = true; }
void CardStep() { cardSawIt = hostDelivered; }

TEST_F(MachineSteps, ACardSeesInTheSamePumpWhatTheHostJustDelivered) {
    hostDelivered = cardSawIt = false;
    ConnectDeviceStep(&CardStep);  // the card is there first, from boot
    ConnectHostPoller({.collect = nullptr, .pump = &HostPump});
    MachinePump();
    EXPECT_TRUE(cardSawIt);
    DisconnectHostPoller(&HostPump);
    DisconnectDeviceStep(&CardStep);
}

// A board that ends the door while it waits out a long delay (the page's four-second pause) is
// obeyed within the delay, not after it.
void SignalAtOneSecond() {
    if (MonotonicMs() >= 1000 && ProgramEndingSignal() == 0) NoteTerminationSignal(SIGTERM);
}

TEST_F(MachineSteps, ASignalDuringALongDelayEndsTheProgramWithinIt) {
    ConnectDeviceStep(&SignalAtOneSecond);
    const int exitCode = RunProgram([] {
        DelayMs(4000);
        EndProgram(7);
    });
    DisconnectDeviceStep(&SignalAtOneSecond);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ProgramEndingSignal(), SIGTERM);
    EXPECT_LT(MonotonicMs(), 1100u);
}
}  // namespace
