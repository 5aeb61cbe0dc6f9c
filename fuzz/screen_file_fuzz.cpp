// A screen file the sysop supplies, shown while the caller types at it: whatever the file holds
// and whatever keys come (Ctrl-S pauses, Ctrl-C and Ctrl-K aborts, answers to the more-prompt at
// any time), ShowScreenFile ends, or waits for a key that never comes until the clock's deadline,
// and the file's bytes reach the caller in their order. Input: a count of key bytes, then pairs of
// (delay, key) for the caller, then the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/dos/clock.h"
#include "runtime/door_state.h"
#include "runtime/screen_file.h"

namespace {
constexpr std::uint64_t msPerKey = 300;

void ShowTheScreen() { ShowScreenFile(std::string(fuzzDrive) + "screen.rip"); }

// Every byte of the file up to a Ctrl-Z appears in what was sent, in order, when nothing cut the
// display short.
bool SentInOrder(std::string_view file, std::string_view sent) {
    const std::size_t end = file.find('\x1a');
    if (end != std::string_view::npos) file = file.substr(0, end);
    std::size_t at = 0;
    for (char c : file) {
        at = sent.find(c, at);
        if (at == std::string_view::npos) return false;
        ++at;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t keyCount = std::min<std::size_t>(data[0] % 16, (size - 1) / 2);
    const std::string_view file(reinterpret_cast<const char*>(data + 1 + 2 * keyCount), size - 1 - 2 * keyCount);
    FreshDoor(1000 + msPerKey * (keyCount + 1));
    ScriptedFossil& line = FuzzLine();
    door.statusLineEnabled = false;
    door.graphicsMode = graphicsRip;
    std::uint64_t atMs = 0;
    for (std::size_t k = 0; k < keyCount; ++k) {
        atMs += data[1 + 2 * k] % msPerKey;
        const char key = static_cast<char>(data[2 + 2 * k]);
        line.ReceiveAt(atMs, std::string_view(&key, 1));
    }
    WriteFuzzFile("screen.rip", file);

    const int exitCode = RunBounded(&ShowTheScreen);
    FUZZ_CHECK(exitCode == 0 || exitCode == virtualTimeoutExitCode);
    // Any character from the caller may stop the display: even a NUL is a character waiting, and
    // the key read then waits for a real key.
    if (keyCount == 0) {
        // Only a more-prompt can wait, and then for a key that never comes.
        FUZZ_CHECK(exitCode == 0 || line.sent.find("Continue,Stop,Non-stop ? ") != std::string::npos);
        if (exitCode == 0) FUZZ_CHECK(SentInOrder(file, line.sent));
    }
    return 0;
}
