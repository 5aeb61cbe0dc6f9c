/*
 * Keeps the list of host devices and serves them in the order they were connected. A pump calls
 * each one in turn; a wait gathers their descriptors afresh and sleeps on all of them in one poll.
 * The wait moves no bytes, so a pump has to follow it.
 */
#include "platform/host/host_pollers.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/dos/clock.h"

namespace {
constexpr std::uint64_t longestSleepUs = 60'000'000;
std::vector<HostPoller> pollers;
bool busyPoll = false;
}  // namespace

void ConnectHostPoller(HostPoller poller) {
    // Removing the old entry first keeps one entry per pump; a repeated connect replaces its
    // collect and moves it to the end.
    DisconnectHostPoller(poller.pump);
    pollers.push_back(poller);
}

void DisconnectHostPoller(void (*pump)(bool)) {
    for (auto it = pollers.begin(); it != pollers.end(); ++it)
        if (it->pump == pump) {
            pollers.erase(it);
            return;
        }
}

void DisconnectHostPollers() {
    pollers.clear();
    busyPoll = false;
}

void PumpHostPollers(bool idle) {
    // A pump may connect or disconnect a poller (a line that closes): by index, never an iterator.
    for (std::size_t i = 0; i < pollers.size(); ++i) pollers[i].pump(idle);
}

bool WaitForHostUntil(std::uint64_t untilUs) {
    static std::vector<pollfd> fds;  // kept: the idle point allocates nothing
    const std::uint64_t now = MonotonicUs();
    // Rounds up so the sleep does not end before untilUs: 1500 us left gives 2 ms. The cap, 60000
    // ms, keeps the value within an int.
    const int timeoutMs =
        busyPoll || untilUs <= now ? 0 : static_cast<int>((std::min(untilUs - now, longestSleepUs) + 999) / 1000);
    fds.clear();
    for (const HostPoller& p : pollers)
        if (p.collect != nullptr) p.collect(fds);
    if (fds.empty()) {
        if (timeoutMs > 0) {
            timespec pause{timeoutMs / 1000, (timeoutMs % 1000) * 1'000'000L};
            nanosleep(&pause, nullptr);
        }
        return timeoutMs > 0;
    }
    return poll(fds.data(), fds.size(), timeoutMs) == 0 && timeoutMs > 0;
}

void ReadBusyPollSetting() {
    const char* busy = std::getenv("TOLVANE_BUSY_POLL");
    busyPoll = busy != nullptr && std::strcmp(busy, "1") == 0;
}
