// A caller who stops taking bytes is gone after the stall limit even when the program never
// waits for room: a door on the UART driver only polls CTS and carrier.
#include <string>

#include "platform/dos/clock.h"
#include "platform/host/host_line.h"
#include "platform/pc/machine.h"
#include "support/line_test.h"

namespace {
using HostLineStallTest = LineTest;

TEST_F(HostLineStallTest, AFullLineThatMovesNothingLosesCarrierWhilePolled) {
    const int caller = CallerPair(1);
    SetSendBuffer(DoorEnd(), 4096);
    ASSERT_TRUE(HostLineOpen(1));
    for (int i = 0; i < 4'000'000 && HostLineRoom(1) > 0; ++i) {
        HostLineWriteByte(1, 'a');
        if (i % 1024 == 0) MachinePump();
    }
    ASSERT_EQ(HostLineRoom(1), 0u);

    // The program polls as the UART driver does while CTS is off: the machine steps, time passes.
    const std::uint64_t blockedMs = MonotonicMs();
    while (HostLineCarrier(1) && MonotonicMs() - blockedMs < 2 * hostLineStallMs) {
        AdvanceVirtualUs(1000);
        MachinePump();
    }
    EXPECT_FALSE(HostLineCarrier(1));
    EXPECT_GE(MonotonicMs() - blockedMs, hostLineStallMs);
    EXPECT_LE(MonotonicMs() - blockedMs, hostLineStallMs + 10);
    EXPECT_TRUE(ReadWaiting(caller).size() > 0) << "what was taken before still arrives";
}

TEST_F(HostLineStallTest, ACallerWhoTakesSomeNowAndThenKeepsTheLine) {
    const int caller = CallerPair(1);
    SetSendBuffer(DoorEnd(), 4096);
    ASSERT_TRUE(HostLineOpen(1));
    for (int round = 0; round < 3; ++round) {
        while (HostLineRoom(1) > 0) HostLineWriteByte(1, 'a');
        for (std::uint64_t ms = 0; ms < hostLineStallMs * 3 / 4; ++ms) {
            AdvanceVirtualUs(1000);
            MachinePump();
        }
        ASSERT_TRUE(HostLineCarrier(1)) << round;
        ASSERT_FALSE(ReadWaiting(caller).empty());
    }
}

TEST_F(HostLineStallTest, OutputAfterALongQuietSpellIsNoStall) {
    const int caller = CallerPair(1);
    ASSERT_TRUE(HostLineOpen(1));
    for (int ms = 0; ms < 2 * static_cast<int>(hostLineStallMs); ++ms) {
        AdvanceVirtualUs(1000);
        MachinePump();
    }
    ASSERT_TRUE(HostLineWriteByte(1, 'q'));
    MachinePump();
    EXPECT_TRUE(HostLineCarrier(1));
    EXPECT_EQ(ReadWaiting(caller), "q");
}
}  // namespace
