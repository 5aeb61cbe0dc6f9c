/*
 * Turns console messages into frames and back. A frame is a four-byte payload size, high byte
 * first, one type byte and the payload; the Encode functions return whole frames, while the Parse
 * and Apply functions take only the payload that ConsoleFrameReader has cut out. The reader
 * collects bytes in pieces of any size and hands out frames in order until one is too large, which
 * breaks it for good. The parsers for structured payloads check length and ranges first and leave
 * the caller's values as they were when they refuse.
 */
#include "platform/host/console_protocol.h"

#include <utility>

#include "platform/dos/speaker.h"

namespace {
constexpr std::size_t headerBytes = 5;
constexpr std::size_t cursorBytes = 3;
constexpr std::size_t cellBytes = 2;
constexpr std::size_t runHeaderBytes = 3;  // row, column, count

std::string Frame(ConsoleMessage type, std::string_view payload) {
    std::string frame;
    frame.reserve(headerBytes + payload.size());
    const auto size = static_cast<std::uint32_t>(payload.size());
    // A payload of 258 bytes (0x102) gives the size bytes 0, 0, 1, 2; the five header bytes are
    // not counted.
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((size >> shift) & 0xFF));
    frame.push_back(static_cast<char>(type));
    frame.append(payload);
    return frame;
}

// Goes through an unsigned byte because char may be signed: 0x80 would otherwise become -128 and
// spoil the shifts and range checks.
std::uint8_t Byte(std::string_view s, std::size_t at) { return static_cast<std::uint8_t>(s[at]); }

void PutU16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xFF));
}
std::uint16_t U16(std::string_view s, std::size_t at) {
    return static_cast<std::uint16_t>((Byte(s, at) << 8) | Byte(s, at + 1));
}

// A short text on the wire: one length byte and the bytes, cut at the limit.
void PutText(std::string& out, std::string_view text) {
    // The cut must come before the length byte is written, and consoleTextLimit must not exceed
    // 255, or that byte would not match the text.
    text = text.substr(0, consoleTextLimit);
    out.push_back(static_cast<char>(text.size()));
    out.append(text);
}
// Reads one text at the given position and moves past it. The position advances by the length on
// the wire, not by that of the result, since ParseText may leave characters out.
bool TakeText(std::string_view payload, std::size_t& at, std::string& text) {
    if (at >= payload.size()) return false;
    const std::size_t size = Byte(payload, at++);
    if (payload.size() - at < size) return false;
    text = ParseText(payload.substr(at, size));
    at += size;
    return true;
}

void PutCursor(std::string& out, const ConsoleScreen& screen) {
    out.push_back(static_cast<char>(screen.cursorColumn));
    out.push_back(static_cast<char>(screen.cursorRow));
    out.push_back(static_cast<char>(screen.cursorVisible ? 1 : 0));
}
// Changes the screen only after all three bytes have passed: positions count from 1, and visible
// must be 0 or 1.
bool TakeCursor(std::string_view payload, ConsoleScreen& screen) {
    if (payload.size() < cursorBytes) return false;
    const int column = Byte(payload, 0), row = Byte(payload, 1), visible = Byte(payload, 2);
    if (column < 1 || column > screenColumns || row < 1 || row > screenLines || visible > 1) return false;
    screen.cursorColumn = column;
    screen.cursorRow = row;
    screen.cursorVisible = visible == 1;
    return true;
}

void PutCell(std::string& out, ScreenCell cell) {
    out.push_back(static_cast<char>(cell.character));
    out.push_back(static_cast<char>(cell.attribute));
}
ScreenCell CellFrom(std::string_view s, std::size_t at) { return {Byte(s, at), Byte(s, at + 1)}; }

bool SameCell(ScreenCell a, ScreenCell b) { return a.character == b.character && a.attribute == b.attribute; }
}  // namespace

void ConsoleFrameReader::Feed(const char* bytes, std::size_t size) {
    if (broken_) return;
    // When all buffered bytes have been handed out, the storage is reused from its beginning.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    buffer_.append(bytes, size);
}

// Gives one frame a call, so callers repeat until nothing comes back. Nothing means either that
// more bytes are needed or that the stream is broken; Broken tells which. The type byte is not
// checked here, so the receiver must refuse types it does not expect.
std::optional<ConsoleFrame> ConsoleFrameReader::Next() {
    if (broken_ || buffer_.size() - start_ < headerBytes) return std::nullopt;
    const std::string_view pending(buffer_.data() + start_, buffer_.size() - start_);
    std::size_t size = 0;
    for (std::size_t i = 0; i < 4; ++i) size = (size << 8) | Byte(pending, i);
    // Tested as soon as the header is in, before the payload is awaited, so a huge size cannot
    // make the buffer grow. After it the next frame's start is unknown, so the reader stays
    // broken.
    if (size > limit_) {
        broken_ = true;
        buffer_.clear();
        start_ = 0;
        return std::nullopt;
    }
    if (pending.size() < headerBytes + size) return std::nullopt;
    // The payload is copied out, so the frame stays valid when the buffer is erased below or fed
    // again.
    ConsoleFrame frame{static_cast<ConsoleMessage>(Byte(pending, 4)), std::string(pending.substr(headerBytes, size))};
    start_ += headerBytes + size;
    if (start_ > limit_) {  // keep the buffer from creeping: drop what was consumed
        buffer_.erase(0, start_);
        start_ = 0;
    }
    return frame;
}

std::string EncodeHello(ConsolePurpose purpose) {
    const char payload[2] = {static_cast<char>(consoleProtocolVersion), static_cast<char>(purpose)};
    return Frame(ConsoleMessage::hello, std::string_view(payload, 2));
}

std::string EncodeKeys(const std::vector<PcKey>& keys) {
    std::string payload;
    // Keys past the limit are left out, so the caller must split longer lists.
    for (std::size_t i = 0; i < keys.size() && i < consoleKeysPerMessage; ++i) {
        payload.push_back(static_cast<char>(keys[i].ascii));
        payload.push_back(static_cast<char>(keys[i].scanCode));
    }
    return Frame(ConsoleMessage::keys, payload);
}

std::string EncodeWelcome() {
    const char version = static_cast<char>(consoleProtocolVersion);
    return Frame(ConsoleMessage::welcome, std::string_view(&version, 1));
}

std::string EncodeText(ConsoleMessage type, std::string_view text) {
    return Frame(type, text.substr(0, consoleTextLimit));
}

std::string EncodeStatus(const ConsoleStatus& status) {
    std::string payload;
    PutU16(payload, static_cast<std::uint16_t>(status.node));
    // Sent as a signed 16-bit value so that time overrun survives: -1 travels as FF FF, and
    // ParseStatus turns it back into -1.
    PutU16(payload, static_cast<std::uint16_t>(static_cast<std::int16_t>(status.minutesLeft)));
    payload.push_back(static_cast<char>(status.paging ? 1 : 0));
    // One byte on the wire, so 300 consoles are reported as 255.
    payload.push_back(static_cast<char>(std::min(status.consoles, 255)));
    PutText(payload, status.activity);
    PutText(payload, status.caller);
    return Frame(ConsoleMessage::status, payload);
}

std::string EncodeScreen(const ConsoleScreen& screen) {
    std::string payload;
    payload.reserve(cursorBytes + screen.cells.size() * cellBytes);
    PutCursor(payload, screen);
    for (const ScreenCell& cell : screen.cells) PutCell(payload, cell);
    return Frame(ConsoleMessage::screen, payload);
}

// Sends the cursor, then each unbroken run of changed cells within a row. Changes in row 3 at
// columns 5 to 7 and 9 give the runs 3, 5, 3 with 6 cell bytes and 3, 9, 1 with 2, so 17 payload
// bytes with the cursor. With no cell changed, only the 3 cursor bytes go. The receiver must hold
// the same screen as before, or its other cells stay wrong.
std::string EncodeChangedCells(const ConsoleScreen& before, const ConsoleScreen& now) {
    std::string payload;
    PutCursor(payload, now);
    for (int row = 1; row <= screenLines; ++row)
        for (int column = 1; column <= screenColumns;) {
            if (SameCell(before.At(column, row), now.At(column, row))) {
                ++column;
                continue;
            }
            int end = column;
            while (end <= screenColumns && !SameCell(before.At(end, row), now.At(end, row))) ++end;
            payload.push_back(static_cast<char>(row));
            payload.push_back(static_cast<char>(column));
            payload.push_back(static_cast<char>(end - column));
            for (int c = column; c < end; ++c) PutCell(payload, now.At(c, row));
            column = end;
        }
    return Frame(ConsoleMessage::cells, payload);
}

std::string EncodeSound(int frequencyHz) {
    std::string payload;
    // 440 Hz travels as 01 B8; the signed form leaves room for bellEvent beside the frequencies.
    PutU16(payload, static_cast<std::uint16_t>(static_cast<std::int16_t>(frequencyHz)));
    return Frame(ConsoleMessage::sound, payload);
}

// The version is handed back without being judged, so the caller must compare it; it is set even
// when an unknown purpose makes the result false.
bool ParseHello(std::string_view payload, std::uint8_t& version, ConsolePurpose& purpose) {
    if (payload.size() != 2) return false;
    version = Byte(payload, 0);
    const std::uint8_t p = Byte(payload, 1);
    if (p != static_cast<std::uint8_t>(ConsolePurpose::watch) && p != static_cast<std::uint8_t>(ConsolePurpose::query))
        return false;
    purpose = static_cast<ConsolePurpose>(p);
    return true;
}

bool ParseKeys(std::string_view payload, std::vector<PcKey>& keys) {
    if (payload.size() % 2 != 0 || payload.size() / 2 > consoleKeysPerMessage) return false;
    std::vector<PcKey> parsed;
    for (std::size_t i = 0; i < payload.size(); i += 2) {
        const PcKey key{Byte(payload, i), Byte(payload, i + 1)};
        if (key.ascii != 0 && key.scanCode != 0) return false;  // a key is one or the other
        if (key.ascii == 0 && key.scanCode == 0) return false;
        parsed.push_back(key);
    }
    // Replaces the caller's list only once the whole message is valid, so one bad key refuses them
    // all.
    keys = std::move(parsed);
    return true;
}

bool ParseStatus(std::string_view payload, ConsoleStatus& status) {
    if (payload.size() < 6) return false;
    ConsoleStatus parsed;
    parsed.node = U16(payload, 0);
    parsed.minutesLeft = static_cast<std::int16_t>(U16(payload, 2));
    if (Byte(payload, 4) > 1) return false;
    parsed.paging = Byte(payload, 4) == 1;
    parsed.consoles = Byte(payload, 5);
    std::size_t at = 6;
    // Both texts must end exactly at the payload's end; bytes left over refuse the message.
    if (!TakeText(payload, at, parsed.activity) || !TakeText(payload, at, parsed.caller) || at != payload.size())
        return false;
    status = parsed;
    return true;
}

bool ApplyScreen(std::string_view payload, ConsoleScreen& screen) {
    // A full screen has one exact size, so the loop below needs no further length checks.
    if (payload.size() != cursorBytes + screen.cells.size() * cellBytes) return false;
    ConsoleScreen parsed;
    if (!TakeCursor(payload, parsed)) return false;
    for (std::size_t i = 0; i < parsed.cells.size(); ++i) parsed.cells[i] = CellFrom(payload, cursorBytes + i * cellBytes);
    screen = parsed;
    return true;
}

bool ApplyChangedCells(std::string_view payload, ConsoleScreen& screen) {
    // Works on a copy, so a bad run late in the message does not leave the earlier runs applied.
    ConsoleScreen parsed = screen;
    if (!TakeCursor(payload, parsed)) return false;
    for (std::size_t at = cursorBytes; at < payload.size();) {
        if (payload.size() - at < runHeaderBytes) return false;
        const int row = Byte(payload, at), column = Byte(payload, at + 1), count = Byte(payload, at + 2);
        at += runHeaderBytes;
        // A run may not pass the end of its row: with 80 columns, column 79 takes a count of 2 (79
        // + 2 - 1 = 80), but not 3.
        if (row < 1 || row > screenLines || column < 1 || count < 1 || column + count - 1 > screenColumns) return false;
        if (payload.size() - at < static_cast<std::size_t>(count) * cellBytes) return false;
        for (int c = 0; c < count; ++c, at += cellBytes) parsed.At(column + c, row) = CellFrom(payload, at);
    }
    screen = parsed;
    return true;
}

bool ParseSound(std::string_view payload, int& frequencyHz) {
    if (payload.size() != 2) return false;
    const int value = static_cast<std::int16_t>(U16(payload, 0));
    // bellEvent is the lowest value with a meaning; anything below it is refused.
    if (value < bellEvent) return false;
    frequencyHz = value;
    return true;
}

// Drops control characters, so an escape (0x1B) in a door's text cannot steer the terminal it is
// printed on. Bytes from 0x80 up are kept, and the result may be shorter than the payload or
// empty.
std::string ParseText(std::string_view payload) {
    std::string text;
    for (char c : payload.substr(0, consoleTextLimit))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) text.push_back(c);
    return text;
}
