#pragma once
// The emulated PC as a whole: boot and shutdown, and the points at which it advances. There is one
// thread; the machine moves (host I/O, interrupts, the sysop's terminal) only when the program
// touches it: port access, enabling interrupts, key and carrier polls, delays and idling.
#include <poll.h>

#include <cstdint>
#include <vector>

// A host-side device: adds its descriptors to the idle point's poll set and is pumped (reads what
// the host delivered, writes what the program queued) at every machine step.
struct HostPoller {
    void (*collect)(std::vector<pollfd>& fds);
    void (*pump)(bool idle);  // idle: the program is waiting, a good moment for slow work
};
void AddHostPoller(HostPoller poller);
void RemoveHostPoller(void (*pump)(bool));

// A step of the machine: pumps the host devices (at most every few hundred microseconds unless the
// program idles) and delivers pending interrupts.
void MachinePump();

// The idle point: nothing was pending. Sleeps about a millisecond in poll() on every host input
// (a virtual millisecond in tests), wakes as soon as input arrives, then pumps.
void MachineIdle();

// True inside a pump that follows an idle poll in which no host descriptor was ready: a device
// may skip its host I/O then (nothing can be read or written). A full pump still comes at least
// every 20 ms.
bool MachineHostQuiet();

// Sleeps until the program clock reaches untilUs or host input arrives, then pumps.
void MachineSleepUntil(std::uint64_t untilUs);

// Program start and end on the host.
void MachineBoot(int argc, char** argv);
void MachineShutdown();

// Tests: every device back to power-on, a virtual clock, no sysop terminal.
void ResetMachineForTests();

// Benchmark only: the idle point stops sleeping, giving the literal busy poll.
void SetIdleSleepEnabled(bool enabled);

// The signal that ended the program, or 0.
int EndingSignal();
