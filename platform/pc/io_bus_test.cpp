#include "platform/pc/io_bus.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/dos/ports.h"
#include "support/door_test.h"

namespace {
// A card that answers every read of its range with its own mark plus the offset.
std::uint8_t MarkRead(void* context, std::uint16_t offset) {
    return static_cast<std::uint8_t>(*static_cast<const std::uint8_t*>(context) + offset);
}
void NoWrite(void*, std::uint16_t, std::uint8_t) {}
constexpr auto& markRegisters = registersByOffset<8, &MarkRead, &NoWrite>;

struct IoBusTest : DoorTest {
    std::uint8_t markA = 0x10, markB = 0x20, markC = 0x30, markD = 0x40;
    IoPortDevice Card(std::uint8_t& mark) { return {markRegisters.data(), &mark}; }
};

// Claims come and go in any order; each port answers for the card that holds it now, or floats.
TEST_F(IoBusTest, EachPortAnswersForTheCardThatHoldsItAsClaimsComeAndGo) {
    ASSERT_TRUE(ClaimIoPorts(0x100, 4, Card(markA)));
    ASSERT_TRUE(ClaimIoPorts(0x8000, 2, Card(markB)));  // far from the others in the decoder
    ASSERT_TRUE(ClaimIoPorts(0x104, 3, Card(markC)));
    EXPECT_FALSE(ClaimIoPorts(0x103, 2, Card(markD)));  // overlaps A and C: refused, off the bus
    EXPECT_EQ(inb(0x103), 0x13);
    EXPECT_EQ(inb(0x104), 0x30);

    ReleaseIoPorts(0x100);  // the first claim: the later ones move down in the decoder
    EXPECT_EQ(inb(0x100), 0xFF);
    EXPECT_EQ(inb(0x103), 0xFF);
    EXPECT_EQ(inb(0x8001), 0x21);
    EXPECT_EQ(inb(0x106), 0x32);
    EXPECT_EQ(inb(0x107), 0xFF);

    ASSERT_TRUE(ClaimIoPorts(0x101, 2, Card(markD)));
    EXPECT_EQ(inb(0x100), 0xFF);
    EXPECT_EQ(inb(0x102), 0x41);
    ReleaseIoPorts(0x8000);
    EXPECT_EQ(inb(0x8000), 0xFF);
    EXPECT_EQ(inb(0x101), 0x40);
    EXPECT_EQ(inb(0x105), 0x31);

    // Power-on: no card on the bus. The cards that come then take the decoder's first indices,
    // those the machine's own cards and the ones above held: none of the old ports answers.
    ResetIoPorts();
    for (std::uint16_t card = 0; card < 12; ++card)
        ASSERT_TRUE(ClaimIoPorts(static_cast<std::uint16_t>(0x400 + 0x10 * card), 8, Card(markB)));
    for (std::uint16_t port : {0x101, 0x105, 0x8001}) EXPECT_EQ(inb(port), 0xFF) << port;
    EXPECT_EQ(inb(0x4B7), 0x27);
    ASSERT_TRUE(ClaimIoPorts(0x100, 8, Card(markA)));  // the ports are free again
    EXPECT_EQ(inb(0x107), 0x17);
}
}  // namespace
