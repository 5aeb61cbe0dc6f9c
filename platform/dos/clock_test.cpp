#include "platform/dos/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "support/door_test.h"

namespace {
using ClockTest = DoorTest;
using std::chrono::system_clock;

struct LocalReading {
    long centisOfDay;
    int year, month, day;
};

LocalReading ReadLocal() {
    const system_clock::time_point now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const long centis = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000 / 10);
    return {(local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec) * 100 + centis, local.tm_year + 1900,
            local.tm_mon + 1, local.tm_mday};
}

// The status line's countdown and the time limit rest on it: on the real clock the DOS time of
// day and date are the host's local ones, read between two readings of the host's own clock.
TEST_F(ClockTest, TheRealClockGivesTheHostsLocalTimeOfDayAndDate) {
    UseRealClock();
    const LocalReading before = ReadLocal();
    std::uint16_t hour, minute, second, hundredths, year, month, day;
    GetClockTime(hour, minute, second, hundredths);
    GetClockDate(year, month, day);
    const LocalReading after = ReadLocal();

    EXPECT_LT(hour, 24);
    EXPECT_LT(minute, 60);
    EXPECT_LT(second, 60);
    EXPECT_LT(hundredths, 100);
    const long read = ((hour * 60L + minute) * 60 + second) * 100 + hundredths;
    if (before.centisOfDay <= after.centisOfDay) {
        EXPECT_GE(read, before.centisOfDay);
        EXPECT_LE(read, after.centisOfDay);
    } else {  // midnight passed between the two readings
        EXPECT_TRUE(read >= before.centisOfDay || read <= after.centisOfDay) << read;
    }
    const bool dateOfBefore = year == before.year && month == before.month && day == before.day;
    const bool dateOfAfter = year == after.year && month == after.month && day == after.day;
    EXPECT_TRUE(dateOfBefore || dateOfAfter) << year << "-" << month << "-" << day;
}
}  // namespace
