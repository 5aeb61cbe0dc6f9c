#pragma once
// Keys typed on the sysop's terminal, turned into the keys of the PC keyboard: the byte streams
// of cursor and function keys (xterm, VT220 and Linux console forms) and Alt with a letter (Esc
// and the letter, within the Esc wait) become NUL + scan code,
// Enter 13, Backspace 8, Esc 27, and UTF-8 text the PC character that shows it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct PcKey {
    std::uint8_t ascii = 0;
    std::uint8_t scanCode = 0;  // not 0: an extended key, read as NUL and then this code

    friend bool operator==(const PcKey&, const PcKey&) = default;
};

inline constexpr std::size_t terminalSequenceCapacity = 16;

struct TerminalKeyDecoder {
    enum class State : std::uint8_t { ground, escape, csi, ss3, linuxFunction, utf8 };
    State state = State::ground;
    std::array<std::uint8_t, terminalSequenceCapacity> sequence{};  // the bytes after ESC
    std::size_t length = 0;
    bool overflowed = false;  // a sequence too long to be a key: consumed up to its end, dropped
    char32_t codePoint = 0;
    int continuationBytes = 0;
};

// One byte from the terminal; the keys it completes are appended to keys.
void FeedTerminalByte(TerminalKeyDecoder& decoder, std::uint8_t byte, std::vector<PcKey>& keys);

// True while a sequence is begun but not complete (an Esc alone looks like that at first).
bool TerminalKeyPending(const TerminalKeyDecoder& decoder);

// Nothing more came: a begun escape sequence was the keys themselves (Esc, then what followed).
void FlushTerminalKeys(TerminalKeyDecoder& decoder, std::vector<PcKey>& keys);
