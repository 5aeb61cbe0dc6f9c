#include "platform/host/host_tty.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace {
// A pseudo-terminal keeps the speed it is given, so it shows which termios speed each line rate
// chooses: the host's own speed where there is one, else the nearest below.
TEST(HostTtyTest, EachLineRateSetsTheNearestHostSpeedAtOrBelowIt) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct Case {
        long bitsPerSecond;
        speed_t expected;
    };
    const Case cases[] = {
        {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
        {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
        {14400, B9600},    {28800, B19200},   {230400, B115200}, {110, B300},
    };
    for (const Case& c : cases) {
        SetTtySpeed(slave, c.bitsPerSecond);
        termios settings{};
        ASSERT_EQ(tcgetattr(slave, &settings), 0);
        EXPECT_EQ(cfgetospeed(&settings), c.expected) << c.bitsPerSecond;
        EXPECT_EQ(cfgetispeed(&settings), c.expected) << c.bitsPerSecond;
    }
    ::close(slave);
    ::close(master);
}
}  // namespace
