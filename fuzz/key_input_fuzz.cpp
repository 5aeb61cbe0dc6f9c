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
#include "support/scripted_fossil.h"

namespace {
constexpr std::uint8_t ctrlA = 1, ctrlN = 14, esc = 27;
constexpr std::uint64_t msPerByte = 21;  // the 20 ms pause after a key, and an idle poll

std::vector<std::uint8_t> keys;
std::size_t inputSize = 0;

void ReadEveryKey() {
    for (;;) {
        keys.push_back(GetKey());
        FUZZ_CHECK(keys.size() <= inputSize);
    }
}

// The keys the rules give for input that is all waiting at once. NUL is never a key; a wait
// with nothing left to read is the end of the run.
std::vector<std::uint8_t> ExpectedKeys(std::string_view input) {
    std::vector<std::uint8_t> expected;
    std::size_t next = 0;
    const auto waiting = [&] { return next < input.size(); };
    const auto waitRaw = [&](std::uint8_t& k) {
        while (next < input.size())
            if ((k = static_cast<std::uint8_t>(input[next++])) != 0) return true;
        return false;
    };
    std::uint8_t pushedBack = 0;
    for (;;) {
        std::uint8_t key = 0;
        while (key == 0) {
            if (pushedBack != 0) {
                key = pushedBack;
                pushedBack = 0;
                continue;
            }
            std::uint8_t k;
            if (!waitRaw(k)) return expected;
            if (k == ctrlN) k = ctrlA;
            if (k == esc && waiting()) {
                std::uint8_t k2;
                if (!waitRaw(k2)) return expected;
                if (k2 == '[') {
                    if (!waitRaw(k2)) return expected;
                    if (k2 >= '1' && k2 <= '9' && waiting() && !waitRaw(k2)) return expected;
                    key = k2 == 'A' ? 5 : k2 == 'B' ? 24 : k2 == 'C' ? 4 : k2 == 'D' ? 19 : 0;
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
    ScriptedFossil& line = InstallScriptedFossil();
    door.statusLineEnabled = false;
    line.Receive(input);
    keys.clear();
    inputSize = size;

    FUZZ_CHECK(RunBounded(&ReadEveryKey) == virtualTimeoutExitCode);
    FUZZ_CHECK(line.Pending() == 0);
    FUZZ_CHECK(keys == ExpectedKeys(input));
    return 0;
}
