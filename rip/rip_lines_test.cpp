// Splitting a stream into RIP lines and text as a strict RIP terminal does.
#include "rip/rip_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct Split {
    std::vector<std::string> lines;
    std::string text;
};

// Reads Line() inside the step that reports it, since the next Feed clears it. Finish is taken
// like any other step, so an unfinished line or a lone ! at the end is not lost.
Split SplitAll(const std::string& bytes) {
    Split split;
    RipLineSplitter splitter;
    auto take = [&](const RipLineSplitter::Step& step) {
        for (int i = 0; i < step.textCount; ++i) split.text.push_back(static_cast<char>(step.text[i]));
        if (step.lineDone) split.lines.push_back(splitter.Line().text);
    };
    for (char c : bytes) take(splitter.Feed(static_cast<std::uint8_t>(c)));
    take(splitter.Finish());
    return split;
}

struct SplitCase {
    std::string name;
    std::string bytes;
    std::vector<std::string> lines;
    std::string text;
};

TEST(RipLines, RipLinesStartOnlyAtTheLeftMargin) {
    // The text column shows which line ends belong to whom: a RIP line's own CR LF vanishes, while
    // that of a text line is kept. Colour codes count as bytes like any others, so a !| straight
    // after them is off the margin and stays text. Of the backslash cases, two before the line end
    // finish the line, and one or three continue it.
    const std::vector<SplitCase> cases = {
        {"at the very start", "!|*\r\n", {"!|*"}, ""},
        {"after the flow's colour codes, with no line end", "\x1b[30m!|*\r\n", {}, "\x1b[30m!|*\r\n"},
        {"after CR", "ab\r!|*\r\n", {"!|*"}, "ab\r"},
        {"after LF", "ab\n!|c0F\n", {"!|c0F"}, "ab\n"},
        {"after an empty first line", "\x1b[30m\r\n!|*\r\n", {"!|*"}, "\x1b[30m\r\n"},
        {"in the middle of a line", "ab!|*\r\n", {}, "ab!|*\r\n"},
        {"a ! not followed by |", "!hi\r\n!|#\r\n", {"!|#"}, "!hi\r\n"},
        {"a RIP line's CR LF is its own", "!|*\r\nhello\r\n", {"!|*"}, "hello\r\n"},
        {"a continuation after CR LF", "!|@0000ab\\\r\ncd\r\n", {"!|@0000abcd"}, ""},
        {"a continuation after LF", "!|@0000ab\\\ncd\n", {"!|@0000abcd"}, ""},
        {"a continuation after CR", "!|@0000ab\\\rcd\r", {"!|@0000abcd"}, ""},
        {"an escaped backslash ends the line", "!|@0000ab\\\\\r\ncd\r\n", {"!|@0000ab\\\\"}, "cd\r\n"},
        {"an escaped backslash, then a continuation", "!|@0000ab\\\\\\\r\ncd\r\n", {"!|@0000ab\\\\cd"}, ""},
        {"the stream ends inside a line", "!|#", {"!|#"}, ""},
        {"the stream ends after a lone !", "x\r\n!", {}, "x\r\n!"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Split split = SplitAll(c.bytes);
        EXPECT_EQ(split.lines, c.lines);
        EXPECT_EQ(split.text, c.text);
    }
}

// The joined text has neither the backslash nor the line end, so an index in it says nothing about
// the place in the file. Here "b" is index 8 at 2:9, and "c" is index 9 at 3:1.
TEST(RipLines, EachByteOfAJoinedLineKeepsWhereItStood) {
    RipLineSplitter splitter;
    const std::string bytes = "x\r\n!|@0000ab\\\r\ncd\r\n";
    bool done = false;
    for (std::size_t i = 0; i < bytes.size() && !done; ++i) done = splitter.Feed(static_cast<std::uint8_t>(bytes[i])).lineDone;
    ASSERT_TRUE(done);  // the line holds until the next byte
    const RipSourceLine& line = splitter.Line();
    ASSERT_EQ(line.text, "!|@0000abcd");
    EXPECT_EQ(line.position[0].line, 2);
    EXPECT_EQ(line.position[0].column, 1);
    EXPECT_EQ(line.position[8].line, 2);  // "b"
    EXPECT_EQ(line.position[8].column, 9);
    EXPECT_EQ(line.position[9].line, 3);  // "c", first on the continuation line
    EXPECT_EQ(line.position[9].column, 1);
}

TEST(RipLines, AnEndlessLineIsCutAtItsCapacity) {
    RipLineSplitter splitter;
    splitter.Feed('!');
    splitter.Feed('|');
    // Together with !| this feeds 2 + 3 * 8192 bytes; those beyond the capacity are dropped, but
    // the line goes on until its line end.
    for (std::size_t i = 0; i < 3 * RipLineSplitter::lineCapacity; ++i) splitter.Feed('T');
    const RipLineSplitter::Step step = splitter.Feed('\n');
    ASSERT_TRUE(step.lineDone);
    EXPECT_EQ(splitter.Line().text.size(), RipLineSplitter::lineCapacity);
    EXPECT_TRUE(splitter.LineCut());
    // This byte triggers the delayed clearing, which also takes back the cut mark.
    EXPECT_FALSE(splitter.Feed('x').lineDone);
    EXPECT_FALSE(splitter.LineCut()) << "the next line starts afresh";
}
}  // namespace
