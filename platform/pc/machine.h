#pragma once
// The emulated PC as a whole: boot and shutdown, and the steps the program takes it through
// (platform/dos/machine_steps.h). There is one thread; the machine moves (host I/O, interrupts,
// the sysop's terminal) only when the program touches it: port access, enabling interrupts, key
// and carrier polls, delays and idling.
#include <cstdint>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/machine_steps.h"

// The host under the machine (its lines, the sysop's terminal, the consoles), connected at boot by
// the host's boot file. A null member is absent: without a pump the machine has only its cards,
// without a wait it never sleeps.
struct MachineHost {
    void (*pump)(bool idle);  // the host moves its bytes; idle: the program waits, a good moment for slow work
    // Sleeps until host input or output is ready or the clock reaches untilUs; true when nothing
    // became ready.
    bool (*waitUntil)(std::uint64_t untilUs);
};
void ConnectMachineHost(const MachineHost& host);

// A card of the machine (an 8250): stepped at every pump, after the host's, so that it sees in the
// same pump what the host just delivered.
void ConnectDeviceStep(void (*step)());
void DisconnectDeviceStep(void (*step)());

// A host device that must be pumped again by then (an escape sequence waiting for its end): the
// idle point's next sleep ends no later.
void MachineWakeBy(std::uint64_t monotonicUs);

// The steps: a pump runs the host devices' pumps (at most every few hundred microseconds, looking
// at the clock every few dozen steps, unless the program idles) and delivers pending interrupts.
// The idle point paces the program's empty polls (platform/pc/idle_pace.h): it answers them at
// once and sleeps in poll() on every host input about once a second (a virtual millisecond a
// poll in tests), waking as soon as input arrives.

namespace machine_detail {
void ClockedStep();  // a step that looks at the clock: the pumps run when their interval passed
}  // namespace machine_detail

// The step of a port access: the same pump, but a pending signal waits for the program's next
// own step (an access may come from an interrupt routine). A screen byte takes several, so the
// common case is in line: MachinePortStepQuick counts the step and answers true when that was
// all (no look at the clock due, nothing to deliver); else MachinePortStepFinish does the rest.
// A device's fast path so calls nothing in the common case. On a virtual clock every step looks
// (the countdown is kept at one).
inline bool MachinePortStepQuick() {
    return --machine_steps_detail::stepsUntilClockRead != 0 && !interrupt_detail::deliverable;
}
void MachinePortStepFinish();
inline void MachinePortStep() {
    if (!MachinePortStepQuick()) MachinePortStepFinish();
}

// One round of a device's wait inside a BIOS call or a port access (the FOSSIL driver waiting for
// room, a card waiting for its caller): a sleep until host input or output is ready or a short
// while passed (a virtual millisecond in tests), then the pump and the pending interrupts. It runs
// no program idle work and takes no signal: false when one is pending, and the device gives up,
// so that the program ends at its next own step, outside the call.
bool MachineWaitStep();

// True inside a pump that follows an idle poll in which no host descriptor was ready: a device
// may skip its host I/O then (nothing can be read or written). A full pump still comes at least
// every 20 ms.
bool MachineHostQuiet();

// Power-on with the program's parameters, and the end. The host side boots the machine
// (platform/host/boot.h), which connects every seam.
void MachineBoot(int argc, char** argv);
void MachineShutdown();

// Tests: the machine back to power-on with a virtual clock, its host seam kept
// (platform/host/test_machine.h resets the host side as well).
void ResetMachineState();
// Tests and fuzzing: only what the program sees of DOS (clock, screen, keyboard, interrupts, heap,
// parameters, handles) back to power-on; the devices and the connected steps stay as they are.
void ResetDosState();

// What the signal handlers do (async-signal-safe): the program ends at its next own step, through
// its exit handler. The first signal counts.
void NoteTerminationSignal(int signalNumber);
