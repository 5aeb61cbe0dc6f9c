// A caller who stops taking bytes is gone after the stall limit even when the program never
// waits for room: a door on the UART driver only polls CTS and carrier.
#include <string>

#include "platform/dos/clock.h"
#include "platform/host/host_line.h"
#include "platform/pc/com_lines.h"
#include "platform/pc/machine.h"
#include "support/line_test.h"

namespace {
using HostLineStallTest = LineTest;

TEST_F(HostLineStallTest, AFullLineThatMovesNothingLosesCarrierWhilePolled) {
    const int caller = CallerPair(1);
    SetSendBuffer(DoorEnd(), 4096);
    ASSERT_TRUE(OpenComLine(1));
    for (int i = 0; i < 4'000'000 && ComLines().room(1) > 0; ++i) {
        ComLines().writeByte(1, 'a');
        if (i % 1024 == 0) MachinePump();
    }
    ASSERT_EQ(ComLines().room(1), 0u);

    // The program polls as the UART driver does while CTS is off: the machine steps, time passes.
    const std::uint64_t blockedMs = MonotonicMs();
    while (ComLines().carrier(1) && MonotonicMs() - blockedMs < 2 * hostLineStallMs) {
        AdvanceVirtualUs(1000);
        MachinePump();
    }
    EXPECT_FALSE(ComLines().carrier(1));
    EXPECT_GE(MonotonicMs() - blockedMs, hostLineStallMs);
    EXPECT_LE(MonotonicMs() - blockedMs, hostLineStallMs + 10);
    EXPECT_TRUE(ReadWaiting(caller).size() > 0) << "what was taken before still arrives";
}

TEST_F(HostLineStallTest, ACallerWhoTakesSomeNowAndThenKeepsTheLine) {
    const int caller = CallerPair(1);
    SetSendBuffer(DoorEnd(), 4096);
    ASSERT_TRUE(OpenComLine(1));
    for (int round = 0; round < 3; ++round) {
        while (ComLines().room(1) > 0) ComLines().writeByte(1, 'a');
        for (std::uint64_t ms = 0; ms < hostLineStallMs * 3 / 4; ++ms) {
            AdvanceVirtualUs(1000);
            MachinePump();
        }
        ASSERT_TRUE(ComLines().carrier(1)) << round;
        ASSERT_FALSE(ReadWaiting(caller).empty());
    }
}

TEST_F(HostLineStallTest, OutputAfterALongQuietSpellIsNoStall) {
    const int caller = CallerPair(1);
    ASSERT_TRUE(OpenComLine(1));
    for (int ms = 0; ms < 2 * static_cast<int>(hostLineStallMs); ++ms) {
        AdvanceVirtualUs(1000);
        MachinePump();
    }
    ASSERT_TRUE(ComLines().writeByte(1, 'q'));
    MachinePump();
    EXPECT_TRUE(ComLines().carrier(1));
    EXPECT_EQ(ReadWaiting(caller), "q");
}
}  // namespace
