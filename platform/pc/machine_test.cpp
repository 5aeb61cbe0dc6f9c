#include "platform/pc/machine.h"

#include <gtest/gtest.h>

#include "platform/dos/machine_steps.h"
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
    AddDeviceStep(&CardStep);  // the card is there first, from boot
    AddHostPoller({nullptr, &HostPump});
    MachinePump();
    EXPECT_TRUE(cardSawIt);
    RemoveHostPoller(&HostPump);
    RemoveDeviceStep(&CardStep);
}
}  // namespace
