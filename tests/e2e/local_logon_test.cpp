// The local logon asks for a name at the local keyboard. Started as a board's daemon starts doors
// (no controlling terminal, standard input from /dev/null) there is no keyboard: the door says why
// on standard error and in its log and ends with exit code 1 at once, instead of holding the node.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/board.h"
#include "support/door_run.h"

namespace {
using namespace std::chrono_literals;

constexpr std::string_view report = "ERROR: The local logon needs the sysop's keyboard";

struct NoKeyboardCase {
    const char* name;
    const char* controlFile;
    std::vector<std::string> arguments;
};

void PrintTo(const NoKeyboardCase& c, std::ostream* out) { *out << c.name; }

const NoKeyboardCase noKeyboardCases[] = {
    {"BoardTypeLocal", "BBSTYPE LOCAL\r\n", {}},
    {"LocalSwitch", "BBSTYPE DOORSYS\r\nFOSSIL\r\n", {"/L"}},
};

class LocalLogonWithoutKeyboard : public ::testing::TestWithParam<NoKeyboardCase> {};

TEST_P(LocalLogonWithoutKeyboard, IsReportedAndEndsWithExitCode1) {
    BoardFiles files;
    files.controlFile = GetParam().controlFile;
    const Board board(files);
    const auto start = std::chrono::steady_clock::now();
    DoorRun door;
    DoorStart doorStart;
    doorStart.board = &board;
    doorStart.environment = {"TOLVANE_COM1=stdio"};
    doorStart.arguments = GetParam().arguments;
    doorStart.keepStandardError = true;
    ASSERT_TRUE(door.Start(doorStart));
    const int exitCode = door.WaitForExit(10s);
    EXPECT_EQ(exitCode, 1) << door.StandardError();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    const std::string errors = door.StandardError();
    EXPECT_NE(errors.find(report), std::string::npos) << errors;
    EXPECT_NE(errors.find("standard input is not a terminal"), std::string::npos) << errors;
    EXPECT_NE(FileBytes(board.Path() + "/tolvane.log").find(report), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Boards, LocalLogonWithoutKeyboard, ::testing::ValuesIn(noKeyboardCases),
                         [](const ::testing::TestParamInfo<NoKeyboardCase>& info) { return std::string(info.param.name); });
}  // namespace
