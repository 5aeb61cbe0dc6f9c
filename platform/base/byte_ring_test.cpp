#include "platform/base/byte_ring.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Takes what the ring holds the way the pump writes it: the contiguous piece, then a drop.
std::string TakeAll(ByteRing& ring) {
    std::string taken;
    while (!ring.Empty()) {
        const std::uint8_t* data = nullptr;
        const std::size_t n = ring.Contiguous(data);
        taken.append(reinterpret_cast<const char*>(data), n);
        ring.Drop(n);
    }
    return taken;
}

// A capacity of any size holds exactly that many bytes, and bytes come out in order however
// often the ring wraps, whether they went in one by one or in pieces.
TEST(ByteRing, HoldsItsCapacityAndKeepsTheOrderAcrossEveryWrap) {
    for (const std::size_t capacity : {std::size_t{8}, std::size_t{10}, std::size_t{64 * 1024}}) {
        SCOPED_TRACE(capacity);
        ByteRing ring;
        ring.Allocate(capacity);
        EXPECT_EQ(ring.Capacity(), capacity);
        std::size_t pushed = 0;
        while (ring.Push(static_cast<std::uint8_t>(pushed))) ++pushed;
        EXPECT_EQ(pushed, capacity);
        EXPECT_EQ(ring.Room(), 0u);
        ring.Clear();

        std::string in, out;
        for (std::size_t round = 0; round < 5; ++round) {
            const std::size_t some = capacity / 3 + round;
            for (std::size_t i = 0; i < some; ++i) {
                const auto byte = static_cast<std::uint8_t>(in.size() * 7 + round);
                ASSERT_TRUE(ring.Push(byte));
                in.push_back(static_cast<char>(byte));
            }
            std::string piece(capacity - ring.Size(), '\0');
            for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(in.size() + i * 3);
            EXPECT_EQ(ring.PushSome(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size() + 1), piece.size());
            in += piece;
            EXPECT_EQ(ring.Room(), 0u);
            for (std::size_t i = 0; i < some; ++i) out.push_back(static_cast<char>(ring.Pop()));
            out += TakeAll(ring);
        }
        EXPECT_EQ(out, in);
    }
}
}  // namespace
