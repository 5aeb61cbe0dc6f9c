#pragma once
// The messages between a running door and a sysop's console attached to its node socket. Each
// message is a frame: a 4-byte big-endian payload length, one type byte, the payload. A reader
// takes frames from a byte stream of any chunking; a frame too long for its direction or a
// stream that breaks the format makes the reader broken, and the stream is dropped.
//
// Client to door: hello (protocol version, watch or query), then keys. Door to client: welcome
// or refused, status, the full screen or the cells that changed, sound, and at the door's end
// its last screen followed by ended.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/text_screen.h"
#include "platform/host/terminal_keys.h"

inline constexpr std::uint8_t consoleProtocolVersion = 1;

enum class ConsoleMessage : std::uint8_t {
    hello = 1,
    keys = 2,
    welcome = 16,
    refused = 17,
    status = 18,
    screen = 19,
    cells = 20,
    sound = 21,
    ended = 22,
};

enum class ConsolePurpose : std::uint8_t { watch = 1, query = 2 };

// The longest payload each side accepts: a client sends little, the door a screen at most.
inline constexpr std::size_t consoleClientPayloadLimit = 512;
inline constexpr std::size_t consoleDoorPayloadLimit = 8192;
inline constexpr std::size_t consoleKeysPerMessage = consoleClientPayloadLimit / 2;
inline constexpr std::size_t consoleTextLimit = 240;  // a status word, a name, a reason

struct ConsoleFrame {
    ConsoleMessage type{};
    std::string payload;
};

class ConsoleFrameReader {
public:
    explicit ConsoleFrameReader(std::size_t payloadLimit) : limit_(payloadLimit) {}
    void Feed(const char* bytes, std::size_t size);
    // The next complete frame, if one has arrived.
    std::optional<ConsoleFrame> Next();
    bool Broken() const { return broken_; }
    std::size_t BytesHeld() const { return buffer_.size(); }  // read frames included, until compacted

private:
    std::size_t limit_;
    std::string buffer_;
    std::size_t start_ = 0;
    bool broken_ = false;
};

struct ConsoleScreen {
    std::array<ScreenCell, screenColumns * screenLines> cells{};  // row by row
    int cursorColumn = 1;  // 1-based, screen-absolute
    int cursorRow = 1;
    bool cursorVisible = true;

    ScreenCell& At(int column, int row) { return cells[(row - 1) * screenColumns + (column - 1)]; }
    const ScreenCell& At(int column, int row) const { return cells[(row - 1) * screenColumns + (column - 1)]; }
};

struct ConsoleStatus {
    int node = 0;
    std::string caller;
    std::string activity;
    int minutesLeft = 0;
    bool paging = false;
    int consoles = 0;
};

std::string EncodeHello(ConsolePurpose purpose);
std::string EncodeKeys(const std::vector<PcKey>& keys);
std::string EncodeWelcome();
std::string EncodeText(ConsoleMessage type, std::string_view text);  // refused, ended
std::string EncodeStatus(const ConsoleStatus& status);
std::string EncodeScreen(const ConsoleScreen& screen);
// Only the cells where now differs from before, in runs along each row; the cursor always.
std::string EncodeChangedCells(const ConsoleScreen& before, const ConsoleScreen& now);
std::string EncodeSound(int frequencyHz);  // 0 silence, bellEvent a bell

// Each parser rejects (false) a payload of the wrong size or with values out of range.
bool ParseHello(std::string_view payload, std::uint8_t& version, ConsolePurpose& purpose);
bool ParseKeys(std::string_view payload, std::vector<PcKey>& keys);
bool ParseStatus(std::string_view payload, ConsoleStatus& status);
bool ApplyScreen(std::string_view payload, ConsoleScreen& screen);
bool ApplyChangedCells(std::string_view payload, ConsoleScreen& screen);
bool ParseSound(std::string_view payload, int& frequencyHz);
// The text of refused and ended, cut to consoleTextLimit and stripped of control characters.
std::string ParseText(std::string_view payload);
