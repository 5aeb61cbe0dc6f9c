#pragma once
// The points at which the program lets the machine under it move: a key or carrier poll, a delay,
// the idle point of a wait. There is one thread; the machine advances only here and at port
// accesses. The machine connects its steps when it boots; with none connected they do nothing,
// except that a delay on a virtual clock passes at once.
#include <csignal>
#include <cstdint>

#include "platform/dos/interrupts.h"

struct MachineSteps {
    void (*pump)();  // the rest of the program's step, once its in-line part found work (below)
    void (*idle)();
    void (*sleepUntil)(std::uint64_t untilUs);
    void (*dosCall)();
};
void ConnectMachine(const MachineSteps& steps);
namespace machine_steps_detail {
extern MachineSteps connected;
// The machine's step countdown (it looks at the clock when it runs out) and the signal that ends
// the program, noted by the machine's signal handlers: kept here, so that a step is in line.
extern unsigned stepsUntilClockRead;
extern volatile std::sig_atomic_t pendingSignal;
}  // namespace machine_steps_detail

// A step of the program's own (a key or line poll): pending host I/O now and then, and pending
// interrupts. Here, at the idle point and in a delay, a signal that ends the program takes effect.
// A screen takes one a character (the keyboard's poll), so the common case is in line: the step
// counted, no look at the clock due, nothing to deliver, no signal. Else the machine's pump.
inline void MachinePump() {
    using namespace machine_steps_detail;
    if (__builtin_expect(--stepsUntilClockRead != 0 && !interrupt_detail::deliverable && pendingSignal == 0, 1)) return;
    if (connected.pump != nullptr) connected.pump();
}
// The idle point: nothing was pending. The machine may sleep until input arrives.
void MachineIdle();
// A delay: sleeps until the program clock reaches untilUs or input arrives.
void MachineSleepUntil(std::uint64_t untilUs);

// A DOS call that can take long (a file read): a pending signal may end the program here, as
// DOS looked at Ctrl-Break at its own calls.
void MachineDosCall();

// The program's own work at its idle points, as a DOS program hooks the idle interrupt (INT 28h):
// run after each idle point and delay step, never inside a pump, never inside itself. It may end
// the program.
using ProgramIdleWork = void (*)();
void SetProgramIdleWork(ProgramIdleWork work);
