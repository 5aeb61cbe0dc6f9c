// Bytes from the caller's line through GetKey: every byte is taken off the line, the keys come
// out as the key-input rules say (a model of them below, worked on the whole input at once), and
// the read ends when the input does.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/dos/clock.h"
#include "runtime/door_state.h"
#include "runtime/key_input.h"

namespace {
constexpr std::uint8_t ctrlA = 1, ctrlN = 14, esc = 27, lineFeed = 10, carriageReturn = 13;
constexpr std::uint64_t msPerByte = 21;  // the 20 ms pause after a key, and an idle poll

std::vector<std::uint8_t> keys;
std::size_t inputSize = 0;

void ReadEveryKey() {
    for (;;) {
        keys.push_back(GetKey());
        FUZZ_CHECK(keys.size() <= inputSize);
    }
}

// The raw keys of input that is all waiting at once: a NUL is never a key, nor is the line feed of
// a CR LF (a NUL between the two does not part them).
std::vector<std::uint8_t> RawKeys(std::string_view input) {
    std::vector<std::uint8_t> raw;
    bool afterCarriageReturn = false;
    for (char ch : input) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c == 0) continue;
        if (!(c == lineFeed && afterCarriageReturn)) raw.push_back(c);
        afterCarriageReturn = c == carriageReturn;
    }
    return raw;
}

std::uint8_t CursorCode(std::uint8_t letter) {
    return letter == 'A' ? 5 : letter == 'B' ? 24 : letter == 'C' ? 4 : letter == 'D' ? 19 : 0;
}

// The keys the rules give for those raw keys; a wait with nothing left to read is the end of the
// run. ESC [ takes a control sequence whole (parameter and intermediate bytes, at most 16 in all)
// and gives a cursor key or nothing; ESC O gives the cursor key of the byte behind it.
std::vector<std::uint8_t> ExpectedKeys(std::string_view input) {
    const std::vector<std::uint8_t> raw = RawKeys(input);
    std::vector<std::uint8_t> expected;
    std::size_t next = 0;
    const auto waiting = [&] { return next < raw.size(); };
    const auto inside = [](std::uint8_t c) { return c >= 0x20 && c <= 0x3F; };
    std::uint8_t pushedBack = 0;
    for (;;) {
        std::uint8_t key = 0;
        while (key == 0) {
            if (pushedBack != 0) {
                key = pushedBack;
                pushedBack = 0;
                continue;
            }
            if (!waiting()) return expected;
            std::uint8_t k = raw[next++];
            if (k == ctrlN) k = ctrlA;
            if (k == esc && waiting()) {
                const std::uint8_t k2 = raw[next++];
                if (k2 == '[') {
                    if (!waiting()) return expected;
                    std::uint8_t c = raw[next++];
                    for (int taken = 1; inside(c) && taken < 16 && waiting(); ++taken) c = raw[next++];
                    key = inside(c) ? 0 : CursorCode(c);
                } else if (k2 == 'O' && waiting()) {
                    key = CursorCode(raw[next++]);
                } else {
                    key = esc;
                    pushedBack = k2;
                }
            } else {
                key = k;
            }
        }
        if (key != ctrlA) expected.push_back(key);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    FreshDoor(msPerByte * size + 50);
    ScriptedFossil& line = FuzzLine();
    EndWhenInputIsUsedUp();
    door.statusLineEnabled = false;
    line.Receive(input);
    keys.clear();
    inputSize = size;

    FUZZ_CHECK(RunBounded(&ReadEveryKey) == virtualTimeoutExitCode);
    FUZZ_CHECK(line.Pending() == 0);
    FUZZ_CHECK(keys == ExpectedKeys(input));
    return 0;
}
