// The requests answered without starting the door (--check, --check-screen, --help, --version,
// --sysop, --nodes) work wherever they stand on the command line: a board's wrapper or a sysop
// puts the switches first. A door started with a later request must answer it, not run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/pty_sysop.h"

namespace {
struct RequestCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* answer;  // a piece of what it writes
    int exitCode;
};
const RequestCase requestCases[] = {
    {"CheckAfterTheDropFilePath", {"/P.", "--check"}, "The door would run.", 0},
    {"CheckBetweenSwitches", {"/N2", "--check", "/L"}, "Command line /N2 /L", 0},
    {"CheckScreenWithItsFormatSwitchLast", {"missing.rip", "--check-screen", "--format"}, "missing.rip: cannot be opened", 2},
    {"HelpAfterASwitch", {"/L", "--help"}, "Requests answered without starting the door", 0},
    {"VersionAfterANode", {"3", "--version"}, "Tolvane 1.0", 0},
    {"SysopAfterItsNode", {"7", "--sysop"}, "no door is running on node 7", 1},
    {"NodesAfterASwitch", {"/L", "--nodes"}, "--nodes takes nothing after it", 2},
};
void PrintTo(const RequestCase& request, std::ostream* out) { *out << request.name; }

class RequestAnywhere : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestAnywhere, IsAnsweredAndTheDoorDoesNotRun) {
    const RequestCase& request = GetParam();
    BoardFiles files;
    files.controlFile = "BBSTYPE LOCAL\r\n";
    files.dropFile = false;
    const Board board(files);
    std::vector<std::string> argv = {TOLVANE_BINARY};
    argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
    PtySysop sysop({argv, {}, board.Path(), {}});
    ASSERT_TRUE(sysop.Started());
    ASSERT_TRUE(sysop.WaitForExit()) << sysop.ScreenText();
    EXPECT_NE(sysop.Output().find(request.answer), std::string::npos) << sysop.Output();
    EXPECT_EQ(sysop.ExitCode(), request.exitCode) << sysop.Output();
}

INSTANTIATE_TEST_SUITE_P(CommandLines, RequestAnywhere, ::testing::ValuesIn(requestCases),
                         [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });
}  // namespace
