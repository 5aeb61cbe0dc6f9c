// The words the sysop's screen shows for a RIP scene: each drawn text in its drawing colour at
// its place, button labels, what a line cannot read left out.
#include "rip/local_summary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rip/rip_lines.h"

namespace {
struct Summary {
    std::vector<std::string> words;  // "text colour x,y" in the order shown
    std::vector<bool> sceneEnds;     // for each line
};

// Each RIP line goes to SummariseRipLine at the very byte that finishes it, because the splitter
// clears the line when the next byte comes. Finish is not called, so a case whose last line lacks
// its line end would add nothing. The words are taken once, after the last byte, so end marks do
// not part them here.
Summary Summarise(const std::string& bytes) {
    Summary summary;
    RipLineSplitter splitter;
    RipSummaryState state;
    for (char c : bytes)
        if (splitter.Feed(static_cast<std::uint8_t>(c)).lineDone)
            summary.sceneEnds.push_back(SummariseRipLine(splitter.Line(), state));
    for (const RipSummaryLine& w : TakeSceneWords(state))
        summary.words.push_back(w.text + " " + std::to_string(w.colour) + " " + std::to_string(w.x) + "," +
                                std::to_string(w.y));
    return summary;
}

TEST(RipSummary, EachDrawnTextAndLabelShowsInItsColourAtItsPlace) {
    struct Case {
        std::string name, bytes;
        std::vector<std::string> words;
    };
    // Places are two-digit base 36 numbers: 0A is 10, 0B is 11 and 14 is 36 + 4 = 40. The empty
    // |1t still counts a line, so "Third" lands at 10 + 2 * 8 = 26. The shadow at 11,11 lies 1
    // pixel from its text at 10,10, within the 3 that merge, and the text drawn later keeps its
    // colour 0E = 14. Lower-case 0f is no MegaNum, so "Grey?" keeps the starting colour 15.
    const std::vector<Case> cases = {
        {"a text at a place, white before any colour", "!|@0A0BHello\r\n", {"Hello 15 10,11"}},
        {"the drawing colour, black as light grey", "!|c0C|@0A0ARed|c00|@0A14Black\r\n", {"Red 12 10,10", "Black 7 10,40"}},
        {"a text at the drawing position moved to", "!|c02|m0514|TThere\r\n", {"There 2 5,40"}},
        {"a text at the position the last text left", "!|@0A0AOne|TTwo\r\n", {"One 15 10,10", "Two 15 10,10"}},
        {"region text, a line lower each, an empty line counted",
         "!|c03|1T0A0A505000|1t0First|1t0|1t0Third|1E\r\n", {"First 3 10,10", "Third 3 10,26"}},
        {"a region begun again starts at its top", "!|1T0A0A505000|1t0A|1T0A0A505000|1t0B\r\n",
         {"A 15 10,10", "B 15 10,10"}},
        {"a button's label in white, a button without one not at all",
         "!|c01|1U0A0A20200000<>Go<>g|1U0A1420200000icon<><>h\r\n", {"[Go] 15 10,10"}},
        {"control characters as blanks", "!|@0A0AA\tB\r\n", {"A B 15 10,10"}},
        {"a shadow and its text as one, in the text's colour", "!|c08|@0B0BTitle|c0E|@0A0ATitle\r\n",
         {"Title 14 10,10"}},
        {"top to bottom, then left to right", "!|@1414Low right|@0A14Low left|@0A0AHigh\r\n",
         {"High 15 10,10", "Low left 15 10,40", "Low right 15 40,40"}},
        {"what a line cannot read is left out", "!|c0f|@0A0AGrey?|c0E|@0A|@0B0BYellow\r\n",
         {"Grey? 15 10,10", "Yellow 14 11,11"}},
        {"escapes resolved, a continued line joined", "!|@0A0AA \\| and \\\\ \\\r\nmore\r\n",
         {"A | and \\ more 15 10,10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Summarise(c.bytes).words, c.words);
    }
}

TEST(RipSummary, AnEndMarkEndsTheSceneAndTheWordsStartAfresh) {
    // One flag for a line, not for a mark: the three marks on the second line give a single true.
    EXPECT_EQ(Summarise("!|@0A0AA\r\n!|#|#|#\r\n!|#\r\n").sceneEnds, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(Summarise("!|c04|@0A0AA\r\n").sceneEnds, std::vector<bool>{false});

    // Driven by hand, since Summarise takes the words only once, while this needs them taken at
    // the first scene's end and the same state carried on.
    RipLineSplitter splitter;
    RipSummaryState state;
    for (char c : std::string("!|c04|@0A0AFirst scene|#\r\n!|@0A0ASecond\r\n")) {
        if (!splitter.Feed(static_cast<std::uint8_t>(c)).lineDone) continue;
        if (SummariseRipLine(splitter.Line(), state)) {
            // Taking the words empties the list, so the take after the loop finds only what was
            // drawn after the mark.
            ASSERT_EQ(TakeSceneWords(state).size(), 1u);
        }
    }
    const std::vector<RipSummaryLine> second = TakeSceneWords(state);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].text, "Second");
    EXPECT_EQ(second[0].colour, 4) << "the drawing colour goes on into the next scene";
}
}  // namespace
