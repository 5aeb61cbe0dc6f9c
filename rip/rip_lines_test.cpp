// Splitting a stream into RIP lines and text as a strict RIP terminal does.
#include "rip/rip_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// lines and where run in parallel: where[n] holds the positions of lines[n], each as line:column
// with a space after it.
struct Split {
    std::vector<std::string> lines;
    std::string text;
    std::vector<std::string> where;  // each line's bytes' "line:column"
};

// The bytes split by Feed alone, or with the shortcuts first as the sysop's view takes them.
Split SplitAll(const std::string& bytes, bool shortcuts) {
    Split split;
    RipLineSplitter splitter;
    // Gathers what one step yields. The text bytes are copied first, and without lineDone there is
    // no line to fetch from the splitter.
    auto take = [&](const RipLineSplitter::Step& step) {
        for (int i = 0; i < step.textCount; ++i) split.text.push_back(static_cast<char>(step.text[i]));
        if (!step.lineDone) return;
        const RipSourceLine& line = splitter.Line();
        split.lines.push_back(line.text);
        std::string where;
        // The loop runs one index past the last byte, so the string also shows where a position
        // past the end is put: the 7 bytes of !|@0Acd give 8 entries.
        for (std::size_t i = 0; i <= line.text.size(); ++i)
            where += std::to_string(line.At(i).line) + ":" + std::to_string(line.At(i).column) + " ";
        split.where.push_back(where);
    };
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        // TakePlainText is asked first, then TakeRipByte, and Feed gets just the bytes both
        // refuse. A byte taken as plain text must be added to the text here; one taken by
        // TakeRipByte adds nothing until its line is done.
        if (shortcuts && splitter.TakePlainText(byte))
            split.text.push_back(c);
        else if (!shortcuts || !splitter.TakeRipByte(byte))
            take(splitter.Feed(byte));
    }
    // Settles what the stream left pending: "!|#" without a line end still comes out as a line,
    // and a lone ! at the margin comes out as text.
    take(splitter.Finish());
    return split;
}

struct SplitCase {
    std::string name;
    std::string bytes;
    std::vector<std::string> lines;
    std::string text;
};

// Expected lines are in the splitter's joined form: one begun by Ctrl-A starts with ! all the
// same, and a continuation loses its backslash and line end.
TEST(RipLines, RipLinesStartOnlyAtTheLeftMargin) {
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
        {"Ctrl-A | in the middle of a line", "ab\x01|c0F\r\ncd", {"!|c0F"}, "abcd"},
        {"its line ends at the margin", "ab\x01|c0F\n!|#\r\n", {"!|c0F", "!|#"}, "ab"},
        {"Ctrl-B | after text", "a \x02|#\n", {"!|#"}, "a "},
        {"Ctrl-A or Ctrl-B without |", "a\x01b\x02\r\n", {}, "a\x01b\x02\r\n"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Split split = SplitAll(c.bytes, false);
        EXPECT_EQ(split.lines, c.lines);
        EXPECT_EQ(split.text, c.text);
        const Split shortcut = SplitAll(c.bytes, true);
        EXPECT_EQ(shortcut.lines, c.lines);
        EXPECT_EQ(shortcut.text, c.text);
        // The shortcuts are held to Feed's own positions here; the literal positions are in the
        // next test.
        EXPECT_EQ(shortcut.where, split.where);
    }
}

TEST(RipLines, EachByteOfAJoinedLineKeepsWhereItStood) {
    struct Case {
        std::string name, bytes;
        std::string where;  // of each byte of the first line and past its end
    };
    const std::vector<Case> cases = {
        {"a continuation after CR LF", "x\r\n!|@0A\\\r\ncd\r\n", "2:1 2:2 2:3 2:4 2:5 3:1 3:2 3:3 "},
        {"a continuation after CR, then after LF", "!|a\\\rb\\\nc\r", "1:1 1:2 1:3 2:1 3:1 3:2 "},
        {"a line of a lone backslash between", "!|a\\\r\n\\\r\nb\r\n", "1:1 1:2 1:3 3:1 3:2 "},
        {"begun by Ctrl-A after text", "ab\x01|c\r\n", "1:3 1:4 1:5 1:6 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool shortcuts : {false, true}) {
            const Split split = SplitAll(c.bytes, shortcuts);
            ASSERT_FALSE(split.where.empty());
            EXPECT_EQ(split.where[0], c.where);
        }
    }
}

TEST(RipLines, AnEndlessLineIsCutAtItsCapacity) {
    RipLineSplitter splitter;
    splitter.Feed('!');
    splitter.Feed('|');
    // With !| before them these bytes are far more than a line holds; the surplus is dropped, yet
    // the LF still ends the line.
    for (std::size_t i = 0; i < 3 * RipLineSplitter::lineCapacity; ++i) splitter.Feed('T');
    const RipLineSplitter::Step step = splitter.Feed('\n');
    ASSERT_TRUE(step.lineDone);
    EXPECT_EQ(splitter.Line().text.size(), RipLineSplitter::lineCapacity);
    EXPECT_TRUE(splitter.LineCut());
    // LineCut tells of the line just finished, so it is read before the next byte; feeding x
    // clears it.
    EXPECT_FALSE(splitter.Feed('x').lineDone);
    EXPECT_FALSE(splitter.LineCut()) << "the next line starts afresh";
}
}  // namespace
