#pragma once
// The emulated PC as a whole: boot and shutdown, and the steps the program takes it through
// (platform/dos/machine_steps.h). There is one thread; the machine moves (host I/O, interrupts,
// the sysop's terminal) only when the program touches it: port access, enabling interrupts, key
// and carrier polls, delays and idling.
#include <poll.h>

#include <cstdint>
#include <vector>

#include "platform/dos/machine_steps.h"

// A host-side device: adds its descriptors to the idle point's poll set and is pumped (reads what
// the host delivered, writes what the program queued) at every machine step.
struct HostPoller {
    void (*collect)(std::vector<pollfd>& fds);
    void (*pump)(bool idle);  // idle: the program is waiting, a good moment for slow work
};
void AddHostPoller(HostPoller poller);
void RemoveHostPoller(void (*pump)(bool));

// The steps: a pump runs the host devices' pumps (at most every few hundred microseconds unless
// the program idles) and delivers pending interrupts; the idle point sleeps in poll() on every
// host input (a virtual millisecond in tests), wakes as soon as input arrives, then pumps.

// The step of a port access: the same pump, but a pending signal waits for the program's next
// own step (an access may come from an interrupt routine).
void MachinePortStep();

// True inside a pump that follows an idle poll in which no host descriptor was ready: a device
// may skip its host I/O then (nothing can be read or written). A full pump still comes at least
// every 20 ms.
bool MachineHostQuiet();

// Power-on with the program's parameters, and the end. The host side boots the machine
// (platform/host/process.h) and connects its own devices.
void MachineBoot(int argc, char** argv);
void MachineShutdown();

// Tests: the machine back to power-on with a virtual clock (platform/host/test_machine.h resets
// the host side as well).
void ResetMachineState();
// Tests and fuzzing: only what the program sees of DOS (clock, screen, keyboard, interrupts, heap,
// parameters, handles) back to power-on; the devices and the connected steps stay as they are.
void ResetDosState();

// Benchmark only: the idle point stops sleeping, giving the literal busy poll.
void SetIdleSleepEnabled(bool enabled);

// What the signal handlers do (async-signal-safe): the program ends at its next own step, through
// its exit handler. The first signal counts.
void NoteTerminationSignal(int signalNumber);
