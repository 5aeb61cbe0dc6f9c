/*
 * Answers questions of time from one of two sources, picked at each call by clockIsVirtual: the
 * host's clocks, or a counter that moves forward only through AdvanceVirtualUs. In virtual mode
 * the date and the time of day both derive from that counter plus a starting second of the day, so
 * they cannot disagree. UseVirtualClock restarts the counter at zero and sets the start and the
 * deadline together.
 */
#include "platform/dos/clock.h"

#include <chrono>
#include <ctime>

#include "platform/dos/exit_procedures.h"
#include "platform/dos/machine_steps.h"

namespace {
std::uint64_t virtualUs = 0;
std::uint64_t virtualDeadlineUs = 0;
std::uint32_t virtualStartSecondsOfDay = 0;

std::uint64_t RealUs() {
    using namespace std::chrono;
    // Set at the first call, so the count starts near zero; steady_clock keeps it from jumping
    // when the host's time is changed.
    static const steady_clock::time_point origin = steady_clock::now();
    return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now() - origin).count());
}
}  // namespace

std::uint64_t MonotonicUs() { return clockIsVirtual ? virtualUs : RealUs(); }
std::uint64_t MonotonicMs() { return MonotonicUs() / 1000; }

void UseVirtualClock(std::uint32_t secondsOfDay, std::uint64_t deadlineMs) {
    clockIsVirtual = true;
    virtualUs = 0;
    virtualStartSecondsOfDay = secondsOfDay % 86400;
    virtualDeadlineUs = deadlineMs * 1000;
}
void UseRealClock() { clockIsVirtual = false; }

void AdvanceVirtualUs(std::uint64_t microseconds) {
    virtualUs += microseconds;
    // A deadline of 0 means none. It is cleared before EndProgram so that time advanced while the
    // program ends cannot trigger a second end.
    if (virtualDeadlineUs != 0 && virtualUs > virtualDeadlineUs && !ProgramEnding()) {
        virtualDeadlineUs = 0;
        EndProgram(virtualTimeoutExitCode);
    }
}

void DelayMs(std::uint16_t milliseconds) {
    const std::uint64_t until = MonotonicUs() + std::uint64_t{milliseconds} * 1000;
    MachinePump();
    while (MonotonicUs() < until) MachineSleepUntil(until);
}

void GetClockDate(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day) {
    using namespace std::chrono;
    year_month_day date;
    if (clockIsVirtual) {
        // Starting at noon (43,200 s), 12 virtual hours give 86,400,000,000 us in all, so
        // dayNumber is 1 and the date 2000-01-02.
        const std::uint64_t dayNumber = (std::uint64_t{virtualStartSecondsOfDay} * 1'000'000 + virtualUs) / 86'400'000'000ull;
        date = year_month_day(sys_days(std::chrono::year(2000) / January / 1) + days(static_cast<int>(dayNumber)));
    } else {
        const std::time_t t = system_clock::to_time_t(system_clock::now());
        std::tm local{};
        localtime_r(&t, &local);
        date = std::chrono::year(local.tm_year + 1900) / (local.tm_mon + 1) / local.tm_mday;
    }
    year = static_cast<std::uint16_t>(static_cast<int>(date.year()));
    month = static_cast<std::uint16_t>(static_cast<unsigned>(date.month()));
    day = static_cast<std::uint16_t>(static_cast<unsigned>(date.day()));
}

void GetClockTime(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second, std::uint16_t& hundredths) {
    std::uint64_t centisOfDay;
    if (clockIsVirtual) {
        centisOfDay = (std::uint64_t{virtualStartSecondsOfDay} * 100 + virtualUs / 10'000) % (86400ull * 100);
    } else {
        using namespace std::chrono;
        const auto now = system_clock::now();
        const std::time_t t = system_clock::to_time_t(now);
        std::tm local{};
        localtime_r(&t, &local);
        // The fraction comes from the same reading as the seconds, so the two cannot straddle a
        // second boundary.
        const auto centis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
        centisOfDay = (std::uint64_t(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * 100 + centis;
    }
    // For example, 4,529,678 hundredths split into 12:34:56.78.
    hour = static_cast<std::uint16_t>(centisOfDay / 360000);
    minute = static_cast<std::uint16_t>(centisOfDay / 6000 % 60);
    second = static_cast<std::uint16_t>(centisOfDay / 100 % 60);
    hundredths = static_cast<std::uint16_t>(centisOfDay % 100);
}
