// Bytes from the caller's line through ReadLine: every line and the stacked commands stay within
// their 255 characters, a returned line holds only what the line editor stores (printable
// characters, tab, and "." for filtered codes) and never a ";" while stacking is on, and the
// run ends when the input does with every byte taken off the line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/dos/clock.h"
#include "runtime/door_state.h"
#include "runtime/line_input.h"

namespace {
constexpr std::uint64_t msPerByte = 21;
std::size_t inputSize = 0;

void ReadEveryLine() {
    for (std::size_t lines = 0;; ++lines) {
        FUZZ_CHECK(lines <= inputSize);  // each line costs at least one byte of input
        ShortText<255> line;
        ReadLine(line);
        FUZZ_CHECK(line.size() <= 255);
        FUZZ_CHECK(door.stackedCommands.size() <= 255);
        for (char c : line.view()) {
            const auto u = static_cast<std::uint8_t>(c);
            FUZZ_CHECK(u == 9 || (u >= 32 && u <= 126));
            FUZZ_CHECK(c != ';');
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    FreshDoor(msPerByte * size + 50);
    ScriptedFossil& line = FuzzLine();
    EndWhenInputIsUsedUp();
    door.statusLineEnabled = false;
    door.commandStacking = true;
    line.Receive(input);
    inputSize = size;

    FUZZ_CHECK(RunBounded(&ReadEveryLine) == virtualTimeoutExitCode);
    FUZZ_CHECK(line.Pending() == 0);
    return 0;
}
