// The door's six RIP screens: both halves of the checker, and the shape that keeps them
// readable in the repository and centred on the caller's screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rip/format_check.h"
#include "rip/screen_check.h"
#include "support/rip_test.h"

namespace {
namespace fs = std::filesystem;

struct Shipped {
    std::string name;
    std::string bytes;
};

std::vector<Shipped> ShippedScreens() {
    std::vector<Shipped> screens;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(TOLVANE_SOURCE_DIR) / "demo"))
        if (entry.path().extension() == ".rip")
            screens.push_back({entry.path().filename().string(), FileContents(entry.path())});
    return screens;
}

TEST(RipScreens, EveryShippedScreenPassesBothHalves) {
    std::vector<std::string> names;
    for (const Shipped& screen : ShippedScreens()) {
        names.push_back(screen.name);
        const auto findings = CheckScreen(screen.bytes, screen.name, false);
        EXPECT_TRUE(findings.empty()) << DescribedFindings(screen.name, findings);
    }
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("tolvane.rip", "page.rip", "tv0.rip", "tv1.rip", "tv2.rip",
                                                       "sysop.rip"));
}

// Lines of 79 characters or less with CR LF line ends, as in the period's own files.
TEST(RipScreens, ShippedScreensKeepShortCrLfLines) {
    for (const Shipped& screen : ShippedScreens()) {
        SCOPED_TRACE(screen.name);
        const RipScreen read = ReadRipScreen(screen.bytes);
        for (const RipSourceLine& line : read.ripLines) EXPECT_LE(line.text.size(), 79u) << line.text;
        std::size_t lineFeeds = 0, crLfs = 0;
        for (std::size_t i = 0; i < screen.bytes.size(); ++i) {
            lineFeeds += screen.bytes[i] == '\n';
            crLfs += screen.bytes[i] == '\n' && i > 0 && screen.bytes[i - 1] == '\r';
        }
        EXPECT_EQ(lineFeeds, crLfs) << "every line ends in CR LF";
        EXPECT_EQ(std::count(screen.bytes.begin(), screen.bytes.end(), '\r'), static_cast<long>(crLfs));
    }
}

// Text in the 8x8 font is 8 pixels a character times its size (the stroked fonts' widths are the
// terminal's); such texts, and the buttons and regions a caller clicks as one group, stand in the
// middle of the 640-pixel screen.
TEST(RipScreens, TextsAndButtonsAreCentred) {
    for (const Shipped& screen : ShippedScreens()) {
        SCOPED_TRACE(screen.name);
        std::uint32_t font = 0, size = 1, left = ripScreenWidth, right = 0;
        for (const RipCommand& c : ReadRipScreen(screen.bytes).commands) {
            if (c.Code() == "Y") {
                font = c.values[0];
                size = c.values[2];
            }
            if (c.Code() == "@" && font == 0) {
                const double middle = c.values[0] + 4.0 * size * static_cast<double>(c.text.size());
                EXPECT_NEAR(middle, 320.0, 4.0) << c.text;
            }
            std::string host;
            if (SendsHostCommand(c, host) && !(c.Code() == "1U" && host.empty())) {
                const std::size_t first = c.Code() == "1M" ? 1 : 0;  // a region's number comes first
                left = std::min(left, c.values[first]);
                right = std::max(right, c.values[first + 2]);
            }
        }
        if (right > 0) {
            EXPECT_NEAR((left + right) / 2.0, 319.5, 1.0);
        }
    }
}

TEST(RipScreens, TheIgnoreScreenSaysPressAnyKeyBesideItsButton) {
    const std::string sysop = FileContents(fs::path(TOLVANE_SOURCE_DIR) / "demo" / "sysop.rip");
    std::vector<std::string> texts;
    bool region = false;
    for (const RipCommand& c : ReadRipScreen(sysop).commands) {
        if (c.Code() == "@") texts.push_back(c.text);
        if (c.Code() == "1U") texts.emplace_back(SplitButtonText(c.text).label);
        region = region || c.Code() == "1M";
    }
    EXPECT_THAT(texts, ::testing::Contains(::testing::HasSubstr("Press any key")));
    EXPECT_THAT(texts, ::testing::Contains("Continue"));
    EXPECT_TRUE(region);
}
}  // namespace
