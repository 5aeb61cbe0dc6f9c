// Bytes from the sysop's terminal through the key decoder: it never holds more than one key per
// byte, an extended key has no ASCII code, a flush leaves nothing pending, and after any input
// and a flush the decoder is back on the ground (a plain letter is that letter). Input of
// printable ASCII alone gives exactly its own keys.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "platform/host/terminal_keys.h"

namespace {
bool PrintableAscii(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] < 0x20 || data[i] > 0x7e) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TerminalKeyDecoder decoder;
    std::vector<PcKey> keys;
    for (std::size_t i = 0; i < size; ++i) {
        FeedTerminalByte(decoder, data[i], keys);
        FUZZ_CHECK(keys.size() <= i + 1);
        FUZZ_CHECK(decoder.length <= terminalSequenceCapacity);
    }
    FlushTerminalKeys(decoder, keys);
    FUZZ_CHECK(!TerminalKeyPending(decoder));
    FUZZ_CHECK(keys.size() <= size);
    for (const PcKey& key : keys) FUZZ_CHECK(key.scanCode == 0 || key.ascii == 0);
    if (PrintableAscii(data, size)) {
        FUZZ_CHECK(keys.size() == size);
        for (std::size_t i = 0; i < keys.size(); ++i) FUZZ_CHECK((keys[i] == PcKey{data[i], 0}));
    }

    std::vector<PcKey> after;
    FeedTerminalByte(decoder, 'a', after);
    FUZZ_CHECK((after.size() == 1 && after[0] == PcKey{'a', 0}));
    return 0;
}
