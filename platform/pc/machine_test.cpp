#include "platform/pc/machine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <string>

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
// A signal takes effect at the program's very next own step (a key poll), also on the real clock,
// where most steps do not look at the clock.
bool stepAfterTheSignalReturned = false;

TEST_F(MachineSteps, ASignalEndsTheProgramAtItsNextOwnStep) {
    stepAfterTheSignalReturned = false;
    UseRealClock();
    const int exitCode = RunProgram([] {
        MachinePump();  // the countdown starts again from the real clock's interval
        NoteTerminationSignal(SIGTERM);
        MachinePump();
        stepAfterTheSignalReturned = true;
        EndProgram(7);
    });
    UseVirtualClock();
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ProgramEndingSignal(), SIGTERM);
    EXPECT_FALSE(stepAfterTheSignalReturned);
}

// What the program wrote before a delay (a set-up report before its pause) is drawn at the sysop's
// terminal and sent to the caller before the delay sleeps: on the real clock the host is pumped
// before the first sleep, not when it ends.
std::string hostEvents;
void CollectForSleep(std::vector<pollfd>&) { hostEvents += 's'; }
void PumpHost(bool) { hostEvents += 'p'; }

TEST_F(MachineSteps, ADelayOnTheRealClockPumpsTheHostBeforeItSleeps) {
    ConnectHostPoller({&CollectForSleep, &PumpHost});
    UseRealClock();
    hostEvents.clear();
    DelayMs(30);
    UseVirtualClock();
    DisconnectHostPoller(&PumpHost);
    ASSERT_NE(hostEvents.find('s'), std::string::npos) << "the delay slept";
    EXPECT_LT(hostEvents.find('p'), hostEvents.find('s')) << hostEvents;
}

// Input that is always there: every sleep of the idle point ends at once.
int alwaysReadable = -1;
void CollectReadable(std::vector<pollfd>& fds) {
    hostEvents += 's';
    fds.push_back({alwaysReadable, POLLIN, 0});
}

// Input ends the idle point's sleep at once, and the program handles it (echoes a key) and idles
// again: the idle point pumps, so that the echo is drawn and sent, and only then sleeps on until
// the second is over.
TEST_F(MachineSteps, AnIdleDoorWokenEarlyShowsWhatItDidBeforeItSleepsAgain) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(write(pipeEnds[1], "k", 1), 1);
    alwaysReadable = pipeEnds[0];
    ConnectHostPoller({&CollectReadable, &PumpHost});
    UseRealClock();
    hostEvents.clear();
    for (int polls = 0; polls < 100'000 && hostEvents.find('s') == std::string::npos; ++polls) MachineIdle();
    const bool slept = hostEvents.find('s') != std::string::npos;
    std::string first, second;  // the events of the next two empty polls
    if (slept) {
        hostEvents.clear();
        MachineIdle();
        first = hostEvents;
        hostEvents.clear();
        MachineIdle();
        second = hostEvents;
    }
    UseVirtualClock();
    DisconnectHostPoller(&PumpHost);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    ASSERT_TRUE(slept) << "a second of empty polls ends in a sleep";
    EXPECT_EQ(first, "p") << "pumped, not slept";
    EXPECT_EQ(second, "sp") << "then asleep again: the clock has not caught up with the second";
}
}  // namespace
