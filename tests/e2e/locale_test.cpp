// DOS names do not follow the sysop's locale: under a Turkish one, where "I" and "i" are no pair,
// the door still finds lines/line1/door.sys through /P and the upper-cased name it makes of it.
// (The address sanitizer's own strcasecmp folds ASCII only: a fault through the C library's shows
// in a build without the sanitizers; one through toupper or tolower shows in every build.)
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/board.h"
#include "support/board_session.h"
#include "support/scratch_directory.h"

namespace {
using namespace std::chrono_literals;

constexpr const char* turkish = "tr_TR.UTF-8";

// Compiles the Turkish locale into directory (for LOCPATH); false when this machine cannot.
bool MakeTurkishLocale(const std::string& directory) {
    const std::string command = "localedef -i tr_TR -f UTF-8 '" + directory + "/" + turkish + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(directory + "/" + turkish + "/LC_CTYPE");
}

TEST(TurkishLocale, DosNamesStillMatchIgnoringCase) {
    ScratchDirectory locales;
    if (!MakeTurkishLocale(locales.Path()))
        GTEST_SKIP() << "no Turkish locale can be made here: localedef -i tr_TR needs the locales package";

    BoardFiles files;
    files.caller.graphics = "RIP";
    files.dropFile = false;
    files.screens = false;
    const Board board(files);
    std::filesystem::create_directories(board.Path() + "/lines/line1");
    board.Write("lines/line1/door.sys", DoorSysFile(files.caller));
    BoardSession session(board, {.arguments = {"/P" + board.Path() + "/lines/line1"},
                                 .environment = {"LANG=" + std::string(turkish), "LC_ALL=" + std::string(turkish),
                                                 "LOCPATH=" + locales.Path()}});
    PtySysop& sysop = session.sysop;
    ASSERT_TRUE(sysop.Started());
    // The caller's name from the drop file reaches the status line; no screen is there to show.
    EXPECT_TRUE(sysop.WaitForText("JANE CALLER", 10s)) << sysop.ScreenText();
    EXPECT_EQ(sysop.ScreenText().find("Cannot load"), std::string::npos) << sysop.ScreenText();
    session.caller.HangUp();
    ASSERT_TRUE(sysop.WaitForExit(10s)) << sysop.ScreenText();
    EXPECT_EQ(sysop.ExitCode(), 0);
}
}  // namespace
