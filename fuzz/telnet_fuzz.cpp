// The telnet layer of a caller's socket. What the caller sends, cut into reads at awkward
// places, must reach the door as the data bytes alone: every command, negotiation and
// subnegotiation taken out, a doubled 0xFF as one 0xFF, and outside binary mode the LF or NUL
// after a CR dropped (a model of the protocol below). And what the door sends, escaped for the
// wire, must arrive unchanged at a telnet peer. What the door answers never outgrows what the
// caller sent, and the session holds no more memory for a long input than for a short one.
#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/host/telnet_session.h"

namespace {
namespace cmd {
constexpr std::uint8_t se = 240, sb = 250, will = 251, wont = 252, iac = 255;  // will..dont are 251..254
}
constexpr std::uint8_t optBinary = 0;
constexpr std::uint8_t carriageReturn = 13, lineFeed = 10, nul = 0;
// libtelnet's subnegotiation buffer (it grows to 8 KiB below the session's cut of 4 KiB), the
// screened read and the protocol state.
constexpr std::size_t sessionHeldLimit = 16 * 1024;

// Reads of 1 to 16 bytes, their lengths taken from the data itself.
template <typename Feed>
void InChunks(const std::vector<std::uint8_t>& bytes, Feed feed) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min<std::size_t>(1 + bytes[at] % 16, bytes.size() - at);
        feed(bytes.data() + at, n);
        at += n;
    }
}

std::vector<std::uint8_t> Model(const std::vector<std::uint8_t>& wire) {
    enum class State { Data, Iac, Negotiation, Sb, SbData, SbIac } state = State::Data;
    std::vector<std::uint8_t> expected;
    bool binary = false, afterCr = false;
    std::uint8_t verb = 0;
    const auto emit = [&](std::uint8_t b) {
        if (!binary && afterCr && (b == lineFeed || b == nul)) {
            afterCr = false;
            return;
        }
        afterCr = b == carriageReturn;
        expected.push_back(b);
    };
    for (const std::uint8_t b : wire) {
        if (state == State::SbIac) {
            if (b == cmd::se) {
                state = State::Data;
                continue;
            }
            if (b == cmd::iac) {
                state = State::SbData;
                continue;
            }
            state = State::Iac;  // a broken subnegotiation ends; the byte is a command
        }
        switch (state) {
            case State::Data:
                if (b == cmd::iac)
                    state = State::Iac;
                else
                    emit(b);
                break;
            case State::Iac:
                if (b == cmd::iac) {
                    emit(b);
                    state = State::Data;
                } else if (b >= cmd::will) {
                    verb = b;
                    state = State::Negotiation;
                } else if (b == cmd::sb) {
                    state = State::Sb;
                } else {
                    state = State::Data;
                }
                break;
            case State::Negotiation:
                if (b == optBinary && verb == cmd::will) binary = true;
                if (b == optBinary && verb == cmd::wont) binary = false;
                state = State::Data;
                break;
            case State::Sb:  // the option
                state = State::SbData;
                break;
            case State::SbData:
                if (b == cmd::iac) state = State::SbIac;
                break;
            case State::SbIac: break;
        }
    }
    return expected;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> input(data, data + size);

    // The caller's bytes into the door's session.
    {
        std::vector<std::uint8_t> answers, received;
        const std::size_t allocatedBefore = __sanitizer_get_current_allocated_bytes();
        TelnetSession door(answers);
        door.Start();
        const std::size_t opening = answers.size();
        std::size_t fed = 0;
        InChunks(input, [&](const std::uint8_t* bytes, std::size_t n) {
            door.Receive(bytes, n, received);
            fed += n;
            FUZZ_CHECK(answers.size() - opening <= fed);
            const std::size_t allocated = __sanitizer_get_current_allocated_bytes() - allocatedBefore;
            FUZZ_CHECK(allocated <= answers.capacity() + received.capacity() + sessionHeldLimit);
        });
        FUZZ_CHECK(!door.Failed());
        FUZZ_CHECK(received == Model(input));
    }

    // The door's bytes through the wire to a peer, which the door's negotiation puts in binary mode.
    {
        std::vector<std::uint8_t> wire;
        TelnetSession door(wire);
        door.Start();
        door.Send(input.data(), input.size());
        std::vector<std::uint8_t> back, peerAnswers;
        TelnetSession peer(peerAnswers);
        InChunks(wire, [&](const std::uint8_t* bytes, std::size_t n) { peer.Receive(bytes, n, back); });
        FUZZ_CHECK(!peer.Failed());
        FUZZ_CHECK(back == input);
    }
    return 0;
}
