/*
 * Checks the console protocol from both ends: frames are encoded, cut into chunks, read back
 * through ConsoleFrameReader and handed to the parsers. Small helpers build a frame by hand, fill
 * a screen with a pattern and sum up what a reader yields. The first tests send well-formed
 * streams, the later ones oversized lengths, endless traffic and payloads of wrong size or value.
 * Parsers take a payload alone, so bad input made from an encoder's output first loses its 5-byte
 * header.
 */
#include "platform/host/console_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/speaker.h"

namespace {
// Works without the encoders, so a test can choose the type byte and the length freely. The length
// goes high byte first: 513 bytes of payload give 00 00 02 01.
std::string Frame(std::uint8_t type, const std::string& payload) {
    const auto size = static_cast<std::uint32_t>(payload.size());
    return std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)} + char(type) + payload;
}

ConsoleScreen SampleScreen() {
    ConsoleScreen screen;
    // Both values are cut to a byte: cell 1999 gets character 207 (1999 - 7 * 256) and attribute
    // 249 (1999 / 8). Neighbours differ in character, so cells shifted by one place would show.
    for (std::size_t i = 0; i < screen.cells.size(); ++i)
        screen.cells[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 3)};
    // All three cursor fields differ from a new ConsoleScreen's, so a parser that failed to set
    // one would be noticed.
    screen.cursorColumn = 80;
    screen.cursorRow = 25;
    screen.cursorVisible = false;
    return screen;
}

// What a reader takes from the stream, as "type:payload size" words.
std::vector<std::string> Frames(ConsoleFrameReader& reader) {
    std::vector<std::string> frames;
    // Drains the reader; an unfinished frame stays inside it and comes out after a later Feed.
    while (std::optional<ConsoleFrame> frame = reader.Next())
        frames.push_back(std::to_string(static_cast<int>(frame->type)) + ":" + std::to_string(frame->payload.size()));
    return frames;
}

// A door's stream of every kind of message, whole, byte by byte and split at every position: the
// same frames come out, in order.
TEST(ConsoleProtocol, FramesComeOutWholeHoweverTheStreamIsCut) {
    const ConsoleScreen screen = SampleScreen();
    ConsoleScreen changed = screen;
    changed.At(10, 3) = {'x', 0x1F};
    const std::string stream = EncodeWelcome() + EncodeStatus({3, "JANE DOE", "chat", 42, true, 2}) +
                               EncodeScreen(screen) + EncodeChangedCells(screen, changed) + EncodeSound(880) +
                               EncodeText(ConsoleMessage::ended, "chat over") + Frame(99, "");
    // The status has 12 bytes of text and 8 others. The screen is 3 cursor bytes plus 2000 cells
    // of 2 bytes; the change is 3 cursor bytes, a 3-byte run header and one cell. Type 99 is in no
    // enum, yet the reader passes it on: judging types is left to its caller.
    const std::vector<std::string> expected = {"16:1", "18:20", "19:4003", "20:8", "21:2", "22:9", "99:0"};

    ConsoleFrameReader whole(consoleDoorPayloadLimit);
    whole.Feed(stream.data(), stream.size());
    EXPECT_EQ(Frames(whole), expected);

    ConsoleFrameReader byByte(consoleDoorPayloadLimit);
    std::vector<std::string> got;
    for (char c : stream) {
        byByte.Feed(&c, 1);
        // Draining after each byte also asks the reader for a frame while it holds only part of a
        // header.
        for (const std::string& frame : Frames(byByte)) got.push_back(frame);
    }
    EXPECT_EQ(got, expected);

    for (std::size_t cut = 0; cut <= stream.size(); cut += 7) {
        ConsoleFrameReader reader(consoleDoorPayloadLimit);
        // At cut 0 this feeds nothing, and the reader must cope with being asked for a frame while
        // empty.
        reader.Feed(stream.data(), cut);
        std::vector<std::string> frames = Frames(reader);
        reader.Feed(stream.data() + cut, stream.size() - cut);
        for (const std::string& frame : Frames(reader)) frames.push_back(frame);
        // ASSERT ends the test at the first bad cut, as one fault would otherwise be reported for
        // hundreds of them.
        ASSERT_EQ(frames, expected) << "cut at " << cut;
        EXPECT_FALSE(reader.Broken());
    }
}

TEST(ConsoleProtocol, WhatIsSentIsWhatIsRead) {
    // The door's limit is used though hello and keys go the other way: the 4003-byte screen would
    // break a reader limited to 512.
    ConsoleFrameReader reader(consoleDoorPayloadLimit);
    const ConsoleScreen screen = SampleScreen();
    ConsoleScreen changed = screen;
    changed.At(1, 1) = {'a', 0x07};
    changed.At(80, 24) = {'b', 0x8F};
    changed.cursorColumn = 5;
    changed.cursorRow = 6;
    changed.cursorVisible = true;
    // The parsers below take the frames in just this order, so a message added here needs its
    // check at the same place.
    const std::string stream = EncodeHello(ConsolePurpose::query) + EncodeKeys({{'a', 0}, {0, 59}}) +
                               EncodeStatus({65535, "RITA RIPLEY", "paging", -3, true, 300}) + EncodeScreen(screen) +
                               EncodeChangedCells(screen, changed) + EncodeSound(bellEvent);
    reader.Feed(stream.data(), stream.size());

    std::uint8_t version = 0;
    ConsolePurpose purpose{};
    ASSERT_TRUE(ParseHello(reader.Next()->payload, version, purpose));
    EXPECT_EQ(version, consoleProtocolVersion);
    EXPECT_EQ(purpose, ConsolePurpose::query);
    std::vector<PcKey> keys;
    ASSERT_TRUE(ParseKeys(reader.Next()->payload, keys));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].scanCode, 59);
    ConsoleStatus status;
    ASSERT_TRUE(ParseStatus(reader.Next()->payload, status));
    EXPECT_EQ(status.node, 65535);
    EXPECT_EQ(status.caller, "RITA RIPLEY");
    EXPECT_EQ(status.activity, "paging");
    EXPECT_EQ(status.minutesLeft, -3);
    EXPECT_TRUE(status.paging);
    EXPECT_EQ(status.consoles, 255) << "more than a byte holds is shown as 255";
    ConsoleScreen read;
    ASSERT_TRUE(ApplyScreen(reader.Next()->payload, read));
    EXPECT_EQ(read.cells[1999].character, screen.cells[1999].character);
    EXPECT_FALSE(read.cursorVisible);
    // Changes are applied on top of the full screen read just before. Cell (2, 1), next to a
    // changed one, must keep its old value.
    ASSERT_TRUE(ApplyChangedCells(reader.Next()->payload, read));
    EXPECT_EQ(read.At(80, 24).attribute, 0x8F);
    EXPECT_EQ(read.At(2, 1).character, screen.At(2, 1).character);
    EXPECT_EQ(read.cursorRow, 6);
    EXPECT_TRUE(read.cursorVisible);
    int frequency = 0;
    ASSERT_TRUE(ParseSound(reader.Next()->payload, frequency));
    EXPECT_EQ(frequency, bellEvent);
    EXPECT_FALSE(reader.Next());
}

// A length beyond the limit breaks the stream for good: nothing after it is read, however good,
// and nothing of it is kept.
TEST(ConsoleProtocol, AFrameLongerThanTheLimitBreaksTheStream) {
    const std::string atLimit = Frame(2, std::string(consoleClientPayloadLimit, 'k'));
    const std::string overLimit = Frame(2, std::string(consoleClientPayloadLimit + 1, 'k'));
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> frames;
        bool broken;
    };
    // Where a case is broken, frames ahead of the bad length still come out. The header alone
    // carries 00 00 02 01, which is 513, and is rejected before a byte of payload arrives. "GET "
    // read as a length is 0x47455420, over a thousand million.
    const Case cases[] = {
        {"at the limit", atLimit + atLimit, {"2:512", "2:512"}, false},
        {"one past it", atLimit + overLimit + atLimit, {"2:512"}, true},
        {"a header alone says so", std::string("\x00\x00\x02\x01\x02", 5), {}, true},
        {"a text protocol's request", "GET / HTTP/1.0\r\n\r\n", {}, true},
        {"the largest length", std::string("\xFF\xFF\xFF\xFF\x02", 5), {}, true},
    };
    for (const Case& c : cases) {
        ConsoleFrameReader reader(consoleClientPayloadLimit);
        reader.Feed(c.stream.data(), c.stream.size());
        EXPECT_EQ(Frames(reader), c.frames) << c.name;
        EXPECT_EQ(reader.Broken(), c.broken) << c.name;
        reader.Feed(atLimit.data(), atLimit.size());
        EXPECT_EQ(Frames(reader).size(), c.broken ? 0u : 1u) << c.name << ": a broken stream stays broken";
    }
}

// A stream that never pauses at a frame's end (half a frame always waits) holds the reader's
// memory within a frame and a limit's worth, however long it runs.
TEST(ConsoleProtocol, TheReaderKeepsLittleOfAStreamThatNeverPauses) {
    ConsoleFrameReader reader(consoleClientPayloadLimit);
    const std::string keys = EncodeKeys({{'z', 0}, {'y', 0}});
    const std::string twice = keys + keys;
    std::size_t frames = 0, held = 0;
    reader.Feed(keys.data(), keys.size() / 2);
    for (int i = 0; i < 100'000; ++i) {
        // A frame here is 9 bytes, 5 of header and 2 for each key. The first Feed gave 4 bytes, so
        // each turn gives the missing 5 and the first 4 of the next, and exactly one frame
        // completes.
        reader.Feed(twice.data() + keys.size() / 2, keys.size());  // the rest of one, half the next
        while (reader.Next()) ++frames;
        held = std::max(held, reader.BytesHeld());
    }
    EXPECT_EQ(frames, 100'000u);
    EXPECT_FALSE(reader.Broken());
    // The bound is 512 + 18 = 530 bytes, while about 900,000 pass through.
    EXPECT_LE(held, consoleClientPayloadLimit + 2 * keys.size());
}

// Every parser refuses what a door or client of this protocol never sends, and leaves what it
// was given to fill as it was.
TEST(ConsoleProtocol, PayloadsOutOfShapeOrRangeAreRefused) {
    std::uint8_t version = 0;
    ConsolePurpose purpose{};
    // The braces matter: std::string{2, 1} is the two bytes 2 and 1, whereas parentheses would
    // give two bytes of value 1.
    EXPECT_TRUE(ParseHello(std::string{2, 1}, version, purpose)) << "a version the door does not speak still parses";
    EXPECT_EQ(version, 2) << "so that the door can say which it speaks";
    for (const std::string& hello : {std::string{1}, std::string{1, 1, 0}, std::string{1, 3}, std::string{1, 0}})
        EXPECT_FALSE(ParseHello(hello, version, purpose)) << hello.size();

    std::vector<PcKey> keys{{'q', 0}};
    // In turn: half a key, a key with both character and scan code, a good key before a bad one, a
    // key with neither, and 257 keys where 256 is the most. The third shows that no key is stored
    // until the whole payload has passed.
    for (const std::string& payload : {std::string("a"), std::string("ab"), std::string("z\0ab", 4), std::string(2, '\0'),
                                       std::string(2 * (consoleKeysPerMessage + 1), 'a')}) {
        EXPECT_FALSE(ParseKeys(payload, keys)) << payload.size();
        EXPECT_EQ(keys.size(), 1u);
    }

    ConsoleStatus status;
    status.caller = "KEPT";
    const std::string good = EncodeStatus({1, "ANN", "menu", 5, false, 0}).substr(5);
    EXPECT_TRUE(ParseStatus(good, status));
    for (const std::string& payload : {good.substr(0, good.size() - 1), good + "x", good.substr(0, 5),
                                       std::string(good).replace(4, 1, 1, '\x02')}) {
        // Set again for each case, since the good payload above stored "ANN".
        status.caller = "KEPT";
        EXPECT_FALSE(ParseStatus(payload, status)) << payload.size();
        EXPECT_EQ(status.caller, "KEPT");
    }

    ConsoleScreen screen = SampleScreen();
    const std::string full = EncodeScreen(screen).substr(5);
    // The payload starts with the cursor's column, row and visibility; here they become 81, 0 and
    // 2 in turn, after one payload a byte short and one a byte long.
    for (const std::string& payload : {full.substr(1), full + "x", std::string(full).replace(0, 1, 1, '\x51'),
                                       std::string(full).replace(1, 1, 1, '\0'), std::string(full).replace(2, 1, 1, '\x02')})
        EXPECT_FALSE(ApplyScreen(payload, screen)) << payload.size();
    EXPECT_EQ(screen.cursorColumn, 80) << "the screen is left as it was";

    // A valid cursor that differs from the screen's, so storing it before the run is checked would
    // change cursorColumn from 80.
    const std::string cursor{1, 1, 1};
    const std::string runs[] = {
        std::string{0, 1, 1, 'x', 7},    // row 0
        std::string{26, 1, 1, 'x', 7},   // row 26
        std::string{1, 0, 1, 'x', 7},    // column 0
        std::string{1, 80, 2, 'x', 7, 'y', 7},  // past column 80
        std::string{1, 1, 0},            // an empty run
        std::string{1, 1, 2, 'x', 7},    // cells missing
        std::string{1, 1},               // a run header cut
    };
    for (const std::string& run : runs) {
        EXPECT_FALSE(ApplyChangedCells(cursor + run, screen)) << static_cast<int>(run[0]) << "," << static_cast<int>(run[1]);
        EXPECT_EQ(screen.cursorColumn, 80);
    }

    int frequency = 7;
    // As a signed 16-bit number, high byte first, FF 00 is -256.
    EXPECT_FALSE(ParseSound(std::string{'\xFF', '\x00'}, frequency)) << "below the bell";
    EXPECT_FALSE(ParseSound(std::string{1}, frequency));
    EXPECT_EQ(frequency, 7);

    // Only the escape byte itself goes; "[2J" is printable and stays as plain text.
    EXPECT_EQ(ParseText("carrier\x1b[2J lost\r\n\x7F"), "carrier[2J lost");
    EXPECT_EQ(ParseText(std::string(1000, 'x')).size(), consoleTextLimit);
}
}  // namespace
