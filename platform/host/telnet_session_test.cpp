/*
 * Feeds hand-built telnet byte streams to a TelnetSession and compares its two outputs with exact
 * expectations: the data Receive appends for the door, and the bytes the session writes into the
 * vector given to its constructor. The first two tests run their streams once whole and once a
 * byte at a time, so the parser's state has to survive between Receive calls. Start comes before
 * Receive, and its opening requests land in the same vector as later answers, so a test of the
 * answers clears that vector first. The last test also drives Send, the way from the door to the
 * wire.
 */
#include "platform/host/telnet_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Everything the caller sends, read whole and one byte at a time: the door gets the data alone.
struct ScreeningCase {
    const char* name;
    std::string wire;
    std::string data;
};

// Cuts wire into pieces of readSize bytes, the last one possibly shorter, and gathers the data of
// the whole run; the answers are not looked at. For a wire that is not empty readSize must be
// above 0, or the loop never advances.
std::string Received(const std::string& wire, std::size_t readSize, bool& failed) {
    std::vector<std::uint8_t> answers, data;
    TelnetSession session(answers);
    session.Start();
    for (std::size_t at = 0; at < wire.size(); at += readSize) {
        const std::string piece = wire.substr(at, readSize);
        session.Receive(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), data);
    }
    failed = session.Failed();
    return std::string(data.begin(), data.end());
}

// One-byte strings, so that the cases can be joined with +. A NUL cannot be written like this,
// because a string made from a bare literal ends at it; such bytes are given with an explicit
// length.
const std::string iac = "\xff", sb = "\xfa", se = "\xf0", will = "\xfb";
const std::string newEnviron = "\x27", compress2 = "\x56", terminalType = "\x18";

TEST(TelnetSessionTest, NothingOfABrokenOrUnwantedSubnegotiationReachesTheDoor) {
    // In the second case IAC WILL ends the block and takes 0x01 as its option, so "x" is the first
    // data byte. In the last, the doubled IAC inside the block is payload and must not end it,
    // while the pair after SE is one data byte, 255.
    const ScreeningCase cases[] = {
        {"a NEW-ENVIRON broken off by another SB", iac + sb + newEnviron + std::string("\0\0\x22\x24", 4) + iac + sb +
                                                       "\x97&)" + iac + se + "k",
         "k"},
        {"a NEW-ENVIRON broken off by a negotiation", iac + sb + newEnviron + std::string("\0\x22", 2) + iac + will +
                                                          "\x01" + "x",
         "x"},
        {"COMPRESS2 from the caller", iac + sb + compress2 + iac + se + "hello", "hello"},
        {"an overlong subnegotiation", iac + sb + terminalType + std::string(20000, 'a') + iac + se + "z", "z"},
        {"a doubled IAC inside and outside", iac + sb + terminalType + "a" + iac + iac + "b" + iac + se + iac + iac,
         "\xff"},
    };
    for (const ScreeningCase& c : cases)
        for (std::size_t readSize : {c.wire.size(), std::size_t{1}}) {
            // Starts as true, so the check below passes only if Received has stored the session's
            // own verdict.
            bool failed = true;
            EXPECT_EQ(Received(c.wire, readSize, failed), c.data) << c.name << ", reads of " << readSize;
            EXPECT_FALSE(failed) << c.name;
        }
}

// What the door answers to a stream of the caller's requests: one answer for a request repeated,
// as many as the caller changes its mind, never more than the caller sent.
TEST(TelnetSessionTest, ARepeatedRequestGetsOneAnswer) {
    const std::string doo = "\xfd", dont = "\xfe", wont = "\xfc", unknown = "\x28", echo = "\x01";
    const auto times = [](const std::string& piece, int n) {
        std::string all;
        for (int i = 0; i < n; ++i) all += piece;
        return all;
    };
    struct Case {
        const char* name;
        std::string wire;
        std::string answers;
    };
    // Answers follow changes of state, not requests: in 50 rounds of DO and DONT, each DO gets a
    // WONT and the DONT, which confirms the refusal, gets nothing. The last case sends DO for
    // 0x28, 0x29 and 0x28 again and expects two answers, so the session must remember its answer
    // for each option, not just the latest request.
    const Case cases[] = {
        {"an option the door refuses, asked for again and again", times(iac + doo + unknown, 100), iac + wont + unknown},
        {"an option the caller offers again and again", times(iac + will + unknown, 100), iac + dont + unknown},
        {"an option the door agreed to, confirmed again and again", times(iac + doo + echo, 100), ""},
        {"the caller offers to suppress go-ahead, as the door wants", times(iac + will + "\x03", 100), iac + doo + "\x03"},
        {"the caller offers to echo, which only the door does", times(iac + will + echo, 100), iac + dont + echo},
        {"a caller who changes its mind each time", times(iac + doo + unknown + iac + dont + unknown, 50),
         times(iac + wont + unknown, 50)},
        {"a repeat broken by another option's request", iac + doo + unknown + iac + doo + "\x29" + iac + doo + unknown,
         iac + wont + unknown + iac + wont + "\x29"},
    };
    for (const Case& c : cases)
        for (std::size_t readSize : {c.wire.size(), std::size_t{1}}) {
            std::vector<std::uint8_t> answers, data;
            TelnetSession session(answers);
            session.Start();
            answers.clear();
            for (std::size_t at = 0; at < c.wire.size(); at += readSize) {
                const std::string piece = c.wire.substr(at, readSize);
                session.Receive(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), data);
            }
            EXPECT_EQ(std::string(answers.begin(), answers.end()), c.answers) << c.name << ", reads of " << readSize;
            // Negotiation must leave no byte behind in the caller's data.
            EXPECT_TRUE(data.empty()) << c.name;
        }
}
}  // namespace

namespace {
// The chat's letters are 8-bit: the door asks for binary mode both ways at once, and every byte
// of the upper half passes in both directions (255 doubled on the wire, as telnet escapes it).
TEST(TelnetSessionTest, BinaryModeIsAskedForAndEightBitBytesPassBothWays) {
    std::vector<std::uint8_t> wire, data;
    TelnetSession session(wire);
    session.Start();
    const std::string start(wire.begin(), wire.end());
    // The NUL is built by count: a plain "\0" would add nothing, and the search would then accept
    // a WILL for any option.
    EXPECT_NE(start.find(iac + will + std::string(1, '\0')), std::string::npos) << "WILL BINARY";
    EXPECT_NE(start.find(iac + "\xfd" + std::string(1, '\0')), std::string::npos) << "DO BINARY";

    std::string upper;
    // Stops at 0xFE because 0xFF is doubled on the wire and would not compare equal. The range
    // includes the values of SB, SE and WILL, which are plain data unless an IAC stands before
    // them.
    for (int byte = 0x80; byte <= 0xFE; ++byte) upper.push_back(static_cast<char>(byte));
    wire.clear();
    session.Send(reinterpret_cast<const std::uint8_t*>(upper.data()), upper.size());
    EXPECT_EQ(std::string(wire.begin(), wire.end()), upper);
    session.Receive(reinterpret_cast<const std::uint8_t*>(upper.data()), upper.size(), data);
    EXPECT_EQ(std::string(data.begin(), data.end()), upper);
    wire.clear();
    session.Send(reinterpret_cast<const std::uint8_t*>("\xff"), 1);
    EXPECT_EQ(std::string(wire.begin(), wire.end()), iac + iac);
}
}  // namespace
