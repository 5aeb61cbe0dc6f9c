// Bytes on a node socket through the console protocol's frame reader and parsers, as the door
// reads a client (its small limit) and as a client reads a door (the screen's limit): the first
// byte chooses the direction and the size of the pieces the stream arrives in. The reader gives
// the same frames however the stream is cut, never one beyond its limit, none after it broke,
// and holds no more than a limit's worth and a piece; a payload a parser accepts is one the
// encoder writes the same way again, and one it refuses leaves its output as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/host/console_protocol.h"

namespace {
constexpr std::size_t headerBytes = 5;

bool SameScreen(const ConsoleScreen& a, const ConsoleScreen& b) {
    for (std::size_t i = 0; i < a.cells.size(); ++i)
        if (a.cells[i].character != b.cells[i].character || a.cells[i].attribute != b.cells[i].attribute) return false;
    return a.cursorColumn == b.cursorColumn && a.cursorRow == b.cursorRow && a.cursorVisible == b.cursorVisible;
}

std::string_view PayloadOf(const std::string& frame) { return std::string_view(frame).substr(headerBytes); }

void CheckParsers(const ConsoleFrame& frame, ConsoleScreen& screen) {
    const std::string_view payload = frame.payload;

    std::uint8_t version = 0;
    ConsolePurpose purpose{};
    if (ParseHello(payload, version, purpose) && version == consoleProtocolVersion)
        FUZZ_CHECK(PayloadOf(EncodeHello(purpose)) == payload);

    std::vector<PcKey> keys{{'k', 0}};
    if (ParseKeys(payload, keys)) {
        FUZZ_CHECK(keys.size() <= consoleKeysPerMessage);
        for (const PcKey& key : keys) FUZZ_CHECK((key.ascii == 0) != (key.scanCode == 0));
        FUZZ_CHECK(PayloadOf(EncodeKeys(keys)) == payload);
    } else {
        FUZZ_CHECK((keys.size() == 1 && keys[0] == PcKey{'k', 0}));
    }

    ConsoleStatus status;
    if (ParseStatus(payload, status)) {
        FUZZ_CHECK(status.activity.size() <= consoleTextLimit && status.caller.size() <= consoleTextLimit);
        FUZZ_CHECK(status.consoles >= 0 && status.consoles <= 255);
    }

    const ConsoleScreen before = screen;
    if (ApplyScreen(payload, screen)) {
        FUZZ_CHECK(PayloadOf(EncodeScreen(screen)) == payload);
    } else {
        FUZZ_CHECK(SameScreen(before, screen));
    }
    const ConsoleScreen beforeCells = screen;
    if (!ApplyChangedCells(payload, screen)) FUZZ_CHECK(SameScreen(beforeCells, screen));
    FUZZ_CHECK(screen.cursorColumn >= 1 && screen.cursorColumn <= screenColumns);
    FUZZ_CHECK(screen.cursorRow >= 1 && screen.cursorRow <= screenLines);

    int frequency = 0;
    if (ParseSound(payload, frequency)) FUZZ_CHECK(PayloadOf(EncodeSound(frequency)) == payload);

    const std::string text = ParseText(payload);
    FUZZ_CHECK(text.size() <= consoleTextLimit);
    for (char c : text) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t limit = (data[0] & 0x80) != 0 ? consoleDoorPayloadLimit : consoleClientPayloadLimit;
    const std::size_t piece = (data[0] & 0x7F) + 1;
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    ConsoleFrameReader whole(limit);
    whole.Feed(stream, length);
    std::vector<ConsoleFrame> frames;
    while (std::optional<ConsoleFrame> frame = whole.Next()) frames.push_back(*frame);
    FUZZ_CHECK(!whole.Next());

    ConsoleFrameReader pieces(limit);
    std::size_t taken = 0;
    ConsoleScreen screen;
    for (std::size_t at = 0; at < length; at += piece) {
        pieces.Feed(stream + at, std::min(piece, length - at));
        while (std::optional<ConsoleFrame> frame = pieces.Next()) {
            FUZZ_CHECK(taken < frames.size());
            FUZZ_CHECK(frame->type == frames[taken].type && frame->payload == frames[taken].payload);
            FUZZ_CHECK(frame->payload.size() <= limit);
            CheckParsers(*frame, screen);
            ++taken;
        }
        FUZZ_CHECK(pieces.BytesHeld() <= 2 * (limit + headerBytes) + piece);
        if (pieces.Broken()) FUZZ_CHECK(pieces.BytesHeld() == 0);
    }
    FUZZ_CHECK(taken == frames.size());
    FUZZ_CHECK(pieces.Broken() == whole.Broken());
    return 0;
}
