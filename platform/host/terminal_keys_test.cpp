/*
 * Runs byte strings, as terminals send them, through FeedTerminalByte and compares the PC keys
 * that come out with the expected ones. The table test uses a fresh decoder for each string and
 * flushes it at the end, so an escape sequence left open would show up as keys. The other two
 * tests hold the decoder themselves to look between calls: whether a key is pending, what a flush
 * yields, and that a split between reads changes nothing.
 */
#include "platform/host/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/dos/keyboard.h"

namespace {
// A scan code of 0 marks a plain key, so Ascii(3) is Ctrl-C while Extended(3) is Ctrl-@.
PcKey Ascii(std::uint8_t c) { return {c, 0}; }
PcKey Extended(std::uint8_t scanCode) { return {0, scanCode}; }

// With flush, input that stops inside an escape sequence yields Esc and the bytes after it. A case
// that expects no keys, such as the cursor position report, therefore also checks that the
// sequence came to its end.
std::vector<PcKey> Decode(std::string_view bytes, bool flush = true) {
    TerminalKeyDecoder decoder;
    std::vector<PcKey> keys;
    for (char c : bytes) FeedTerminalByte(decoder, static_cast<std::uint8_t>(c), keys);
    if (flush) FlushTerminalKeys(decoder, keys);
    return keys;
}

// Text for comparing and for failure messages: Ascii(3) gives "3 " and Extended(3) gives "[3]".
// The space keeps 1 and 2 apart from 12.
std::string Show(const std::vector<PcKey>& keys) {
    std::string text;
    for (const PcKey& k : keys) text += k.scanCode != 0 ? "[" + std::to_string(k.scanCode) + "]" : std::to_string(k.ascii) + " ";
    return text;
}

struct KeyCase {
    const char* name;
    // A plain literal ends at its first NUL here, so the Ctrl-@ case passes a length.
    std::string_view bytes;
    std::vector<PcKey> keys;
};

// Some cases traced: "1;5A" has first number 1 and final A, so it is the up key, while "24;80R"
// starts with 24 and is dropped. C3 A9 gives (3 << 6) | 0x29 = 0xE9, which is 0x82 in the PC's
// set. E0 81 81 gives 0x41, below 0x80, so no key comes out.
TEST(TerminalKeys, SequencesOfTheCommonTerminals) {
    // A literal is split where a hex digit follows an escape: "\x1bA" would be read as one number,
    // not as Esc and A.
    const KeyCase cases[] = {
        {"letters", "aZ", {Ascii('a'), Ascii('Z')}},
        {"enter", "\r", {Ascii(13)}},
        {"backspace as DEL", "\x7f", {Ascii(8)}},
        {"backspace as BS", "\b", {Ascii(8)}},
        {"ctrl keys are keys", "\x03\x13\x0b", {Ascii(3), Ascii(19), Ascii(11)}},
        {"ctrl-@ as the PC gives it", std::string_view("\0", 1), {Extended(3)}},
        {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D",
         {Extended(scan::up), Extended(scan::down), Extended(scan::right), Extended(scan::left)}},
        {"application cursor keys", "\x1bOA\x1bOD", {Extended(scan::up), Extended(scan::left)}},
        {"home and end, xterm", "\x1b[H\x1b[F\x1bOH\x1bOF",
         {Extended(scan::home), Extended(scan::end), Extended(scan::home), Extended(scan::end)}},
        {"editing keypad, vt220", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
         {Extended(scan::home), Extended(scan::insert), Extended(scan::del), Extended(scan::end),
          Extended(scan::pageUp), Extended(scan::pageDown)}},
        {"home and end, rxvt", "\x1b[7~\x1b[8~", {Extended(scan::home), Extended(scan::end)}},
        {"F1-F4, xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS",
         {Extended(scan::f1), Extended(scan::f2), Extended(scan::f3), Extended(scan::f4)}},
        {"F1-F5, vt220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
         {Extended(scan::f1), Extended(scan::f2), Extended(scan::f3), Extended(scan::f4), Extended(scan::f5)}},
        {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {Extended(scan::f6), Extended(scan::f7), Extended(scan::f8), Extended(scan::f9), Extended(scan::f10)}},
        {"F1-F5, Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         {Extended(scan::f1), Extended(scan::f2), Extended(scan::f3), Extended(scan::f4), Extended(scan::f5)}},
        {"modified keys as the plain key", "\x1b[1;5A\x1b[1;2P\x1b[3;5~", {Extended(scan::up), Extended(scan::f1), Extended(scan::del)}},
        {"a cursor position report is no F3", "\x1b[24;80R", {}},
        {"replies with private markers are dropped", "\x1b[?1;2c\x1b[>0;95;0c", {}},
        {"F11, F12 and unknown keys are dropped", "\x1b[23~\x1b[24~\x1b[99~\x1bOZ", {}},
        {"alt and a letter, either case", "\x1b" "h\x1b" "A\x1b" "z", {Extended(scan::altH), Extended(scan::altA), Extended(scan::altZ)}},
        {"esc and a key that is no letter", "\x1b" "1\x1b ", {Ascii(27), Ascii('1'), Ascii(27), Ascii(' ')}},
        {"esc esc and a cursor key", "\x1b\x1b[A", {Ascii(27), Extended(scan::up)}},
        {"a control byte breaks a sequence off", "\x1b[1\r", {Ascii(13)}},
        {"an endless sequence is consumed", "\x1b[1111111111111111111111111111111111111111~a", {Ascii('a')}},
        {"utf-8 typed text as the PC character", "\xc3\xa9\xe2\x96\x88\xc3\x87",
         {Ascii(0x82), Ascii(0xDB), Ascii(0x80)}},
        {"utf-8 without a PC character is a '?'", "\xe2\x82\xac" "a\xf0\x9f\x98\x80", {Ascii('?'), Ascii('a'), Ascii('?')}},
        {"broken utf-8", "\xc3" "a\xa9\xff\xf8" "b", {Ascii('a'), Ascii('b')}},
        {"overlong utf-8 is not ASCII", "\xc1\x81\xe0\x81\x81", {}},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(Show(Decode(c.bytes)), Show(c.keys)) << c.name;
}

// Esc is both a key and the first byte of the sequences, so the decoder holds it back until the
// caller decides, by flushing, that nothing follows.
TEST(TerminalKeys, AnEscAloneWaitsUntilNothingFollows) {
    TerminalKeyDecoder decoder;
    std::vector<PcKey> keys;
    FeedTerminalByte(decoder, 0x1b, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(TerminalKeyPending(decoder));
    FlushTerminalKeys(decoder, keys);
    EXPECT_EQ(Show(keys), Show({Ascii(27)}));
    EXPECT_FALSE(TerminalKeyPending(decoder));

    // A begun sequence that stops was typed by hand: each byte is a key.
    keys.clear();
    // The flush above put the decoder back to ground, so it can be used again. Here "[" and "2"
    // are stored as they arrive, and the flush gives 27, 91 and 50.
    for (char c : std::string_view("\x1b[2")) FeedTerminalByte(decoder, static_cast<std::uint8_t>(c), keys);
    FlushTerminalKeys(decoder, keys);
    EXPECT_EQ(Show(keys), Show({Ascii(27), Ascii('['), Ascii('2')}));
}

TEST(TerminalKeys, ASequenceSplitAcrossReadsStillDecodes) {
    // The pump feeds whatever one read returned; a key's bytes may come in two reads.
    const std::string_view bytes = "\x1b[15~\x1bOP\xc3\xa9";
    // Neither part is empty, and the 10 bytes are cut at each of their 9 inner places: after the
    // first Esc, between two complete keys, and between C3 and A9.
    for (std::size_t split = 1; split < bytes.size(); ++split) {
        TerminalKeyDecoder decoder;
        std::vector<PcKey> keys;
        for (char c : bytes.substr(0, split)) FeedTerminalByte(decoder, static_cast<std::uint8_t>(c), keys);
        // The same decoder goes on without a flush in between; a flush would turn a half-read
        // escape sequence into separate keys and drop a half-read character.
        for (char c : bytes.substr(split)) FeedTerminalByte(decoder, static_cast<std::uint8_t>(c), keys);
        EXPECT_EQ(Show(keys), Show({Extended(scan::f5), Extended(scan::f1), Ascii(0x82)})) << split;
    }
}
}  // namespace
