// Bytes from the caller's line through GetKey: every byte is taken off the line, the keys come
// out as the key-input rules say (a model of them below, worked on the whole input at once), and
// the read ends when the input does.
#include <cstddef>
#include <cstdint>
#include <string>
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

// The caller's bytes as the key layer takes them off the line: NUL is never a key, and a line
// feed right behind a carriage return is the tail of one line end.
std::string RemoteKeys(std::string_view input) {
    std::string taken;
    bool afterCarriageReturn = false;
    for (const char c : input) {
        if (c == 0) continue;
        const bool lineEndTail = c == '\n' && afterCarriageReturn;
        afterCarriageReturn = c == '\r';
        if (!lineEndTail) taken += c;
    }
    return taken;
}

std::uint8_t CursorCode(std::uint8_t letter) {
    return letter == 'A' ? 5 : letter == 'B' ? 24 : letter == 'C' ? 4 : letter == 'D' ? 19 : 0;
}

// The keys the rules give for input that is all waiting at once. A wait with nothing left to
// read is the end of the run.
std::vector<std::uint8_t> ExpectedKeys(std::string_view input) {
    const std::string remote = RemoteKeys(input);
    std::vector<std::uint8_t> expected;
    std::size_t next = 0;
    const auto waiting = [&] { return next < remote.size(); };
    const auto waitRaw = [&](std::uint8_t& k) {
        if (!waiting()) return false;
        k = static_cast<std::uint8_t>(remote[next++]);
        return true;
    };
    // Parameter and intermediate bytes of a control sequence, at most 16 bytes after "[".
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
            std::uint8_t k;
            if (!waitRaw(k)) return expected;
            if (k == ctrlN) k = ctrlA;
            if (k == esc && waiting()) {
                std::uint8_t k2;
                if (!waitRaw(k2)) return expected;
                if (k2 == '[') {
                    std::uint8_t c;
                    if (!waitRaw(c)) return expected;
                    for (int taken = 1; inside(c) && taken < 16 && waiting(); ++taken) waitRaw(c);
                    key = inside(c) ? 0 : CursorCode(c);
                } else if (k2 == 'O' && waiting()) {
                    std::uint8_t c;
                    waitRaw(c);
                    key = CursorCode(c);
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
