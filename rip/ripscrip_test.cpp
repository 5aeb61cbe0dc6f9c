// Parsing a RIP line for a reader that takes only some commands: each taken command is what the
// full parse gives for it, however the commands it steps over are written.
#include "rip/ripscrip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rip/rip_lines.h"
#include "support/rip_test.h"

namespace {
// The first RIP line of the bytes, as the splitter joins it.
RipSourceLine FirstLine(const std::string& bytes) {
    RipLineSplitter splitter;
    for (char c : bytes)
        if (splitter.Feed(static_cast<std::uint8_t>(c)).lineDone) return splitter.Line();
    // Bytes that run out while a line is still open complete it here; if even this yields none,
    // the result has no text and no pieces.
    if (splitter.Finish().lineDone) return splitter.Line();
    return {};
}

// Puts a command's code, place, values, text and bare bangs into one string, so a mismatch prints
// readably: c with argument 0E at column 8 becomes c@1:8 [14 ] "" bangs. What is left out here
// goes uncompared.
std::string Described(const RipCommand& c) {
    std::string out = PrintableCode(c.Code()) + "@" + std::to_string(c.at.line) + ":" + std::to_string(c.at.column) + " [";
    for (std::uint32_t v : c.values) out += std::to_string(v) + " ";
    out += "] \"" + c.text + "\" bangs";
    for (const RipPosition& at : c.bareBangs) out += " " + std::to_string(at.line) + ":" + std::to_string(at.column);
    return out;
}

// What a reader of these codes gets, from the full parse and from the taking one.
struct Reads {
    std::vector<std::string> full, taken;
};
// The full parse is filtered by code afterwards, the other is told the codes beforehand. Neither
// list is sorted, so order and repeats must agree too.
Reads ReadBoth(const RipSourceLine& line, std::initializer_list<std::string_view> codes) {
    Reads reads;
    std::vector<RipFinding> findings;
    for (const RipCommand& c : ParseRipLine(line, findings))
        for (std::string_view code : codes)
            if (c.Code() == code) reads.full.push_back(Described(c));
    // The returned span looks into this vector, so it has to outlive the loop; the strings built
    // from it are copies.
    std::vector<RipCommand> storage;
    for (const RipCommand& c : ParseRipLine(line, RipCommandSet(codes), storage)) reads.taken.push_back(Described(c));
    return reads;
}

const std::initializer_list<std::string_view> summaryCodes = {"c", "m", "@", "1T", "1t", "T", "1U", "#"};

TEST(RipParse, ATakenCommandIsWhatTheFullParseGivesWhateverIsSteppedOver) {
    struct Case {
        std::string name, bytes;
        std::vector<std::string> taken;  // the summary's commands the line holds, as read
    };
    // Columns count from the ! at 1. In the first case the escaped bar at column 27 belongs to the
    // region's text, so c0E is no command and the next bar stands at 31. In the second the numbers
    // stop after two digits, so the bar at 8 ends the region despite its backslash, and 0E reads
    // as 14 in base 36.
    const std::vector<Case> cases = {
        {"a region's text with an escaped bar", "!|1M00000000000000000host\\|c0E|c01\r\n", {"c@1:31 [1 ] \"\" bangs"}},
        {"a region whose numbers end short: the next bar ends it, escaped or not",
         "!|1M00\\|c0E|c01\r\n", {"c@1:8 [14 ] \"\" bangs", "c@1:12 [1 ] \"\" bangs"}},
        {"a region with a letter that is no MegaNum in its numbers", "!|1M0a000000000000000\\|c02|c03\r\n",
         {"c@1:23 [2 ] \"\" bangs", "c@1:27 [3 ] \"\" bangs"}},
        {"an escaped backslash before the bar ends the text", "!|1D00000\\\\|c03\r\n", {"c@1:12 [3 ] \"\" bangs"}},
        {"a lone backslash at the line's end", "!|1W0x\\\r\n", {}},
        {"a text escape of each kind, then a bare bang", "!|@0A0AWow\\! \\| \\\\ bang!\r\n",
         {"@@1:2 [10 10 ] \"Wow! | \\ bang!\" bangs 1:24"}},
        {"a short last field", "!|cA|#\r\n", {"c@1:2 [10 ] \"\" bangs", "#@1:5 [] \"\" bangs"}},
        {"a stray digit after the arguments", "!|c0F0|m0102\r\n", {"c@1:2 [15 ] \"\" bangs", "m@1:7 [1 2 ] \"\" bangs"}},
        {"a polygon stepped over", "!|P0300000A0A0B0B|T\\!x\r\n", {"T@1:18 [] \"!x\" bangs"}},
        {"unknown commands and a bar alone", "!|2X00|1|c05|9|c06|\r\n",
         {"c@1:9 [5 ] \"\" bangs", "c@1:15 [6 ] \"\" bangs"}},
        {"a region of text and a button", "!|1T0A0A202000|1t0Line one|1U0A0A20200000<>Go<>g\r\n",
         {"1T@1:2 [10 10 72 72 0 ] \"\" bangs", "1t@1:15 [0 ] \"Line one\" bangs",
          "1U@1:27 [10 10 72 72 0 0 0 ] \"<>Go<>g\" bangs"}},
        {"a continued line", "!|1M00000000000000000000ho\\\r\nst|c08\r\n", {"c@2:3 [8 ] \"\" bangs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reads reads = ReadBoth(FirstLine(c.bytes), summaryCodes);
        EXPECT_EQ(reads.taken, reads.full);
        // Agreement alone would also hold if both parses made the same mistake; the written-out
        // list catches that.
        EXPECT_EQ(reads.taken, c.taken);
    }
}

// Lines of the bytes that matter to the parse, made by a fixed sequence: every command taken
// alone and the summary's set read as the full parse reads them.
TEST(RipParse, LinesOfEveryShapeReadAlikeByBothParses) {
    // Bars and backslashes are repeated so that they are drawn more often, 4 and 2 times in 26,
    // since they decide where commands and texts end.
    const std::string alphabet = "||||\\\\!0A1Z9cmT@#tUMPBw <>";
    // An xorshift generator: the fixed start gives the same 3000 lines in each run. It must not be
    // zero, because zero would only ever yield zero.
    std::uint32_t seed = 2463534242u;
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int i = 0; i < 3000; ++i) {
        std::string bytes = "!|";
        const std::uint32_t length = next() % 40;
        for (std::uint32_t j = 0; j < length; ++j) bytes.push_back(alphabet[next() % alphabet.size()]);
        const RipSourceLine line = FirstLine(bytes + "\r\n");
        SCOPED_TRACE(line.text);
        const Reads summary = ReadBoth(line, summaryCodes);
        EXPECT_EQ(summary.taken, summary.full);
        // 1M and P are not among the summary's codes, so here they are taken, where the summary's
        // read steps over them.
        for (std::string_view code : {"1M", "P", "c", "#", "T"}) {
            const Reads one = ReadBoth(line, {code});
            EXPECT_EQ(one.taken, one.full) << code;
        }
    }
}

TEST(RipParse, TheDoorsScreensReadAlikeByBothParses) {
    for (const char* name : {"tolvane.rip", "page.rip", "sysop.rip", "tv0.rip", "tv1.rip", "tv2.rip"}) {
        SCOPED_TRACE(name);
        RipLineSplitter splitter;
        int lines = 0;
        for (char c : FileContents(std::string(TOLVANE_SOURCE_DIR) + "/demo/" + name)) {
            if (!splitter.Feed(static_cast<std::uint8_t>(c)).lineDone) continue;
            ++lines;
            const Reads reads = ReadBoth(splitter.Line(), summaryCodes);
            EXPECT_EQ(reads.taken, reads.full) << splitter.Line().text;
        }
        // Without this, a file that yields no RIP lines would pass with nothing compared.
        EXPECT_GT(lines, 3);
    }
}
}  // namespace
