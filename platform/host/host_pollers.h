#pragma once
// The host's devices under the machine (the caller's lines, the sysop's terminal, the consoles,
// the page command): each adds its descriptors to the wait's poll set and is pumped (reads what
// the host delivered, writes what the program queued) at every pump of the machine. The machine
// reaches them through the one host seam it has (platform/pc/machine.h), connected at boot.
#include <poll.h>

#include <cstdint>
#include <vector>

struct HostPoller {
    void (*collect)(std::vector<pollfd>& fds);  // null: nothing to wait for
    void (*pump)(bool idle);  // idle: the program is waiting, a good moment for slow work
};
// A poller is known by its pump: connected once, however often it is connected.
void ConnectHostPoller(HostPoller poller);
void DisconnectHostPoller(void (*pump)(bool));
void DisconnectHostPollers();  // tests: back to none

// The machine's host seam, connected by the boot file.
void PumpHostPollers(bool idle);
// Sleeps in poll() on every poller's descriptors until one is ready or the clock reaches untilUs;
// true when nothing became ready. TOLVANE_BUSY_POLL=1 (read at boot) never sleeps: the literal
// busy poll, for the benchmarks.
bool WaitForHostUntil(std::uint64_t untilUs);
void ReadBusyPollSetting();
