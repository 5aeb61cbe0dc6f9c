// A door nobody watches (no controlling terminal, standard error captured by the board): how it
// ended reaches standard error, as its screen's last lines.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/board.h"
#include "support/door_run.h"

namespace {
using namespace std::chrono_literals;
constexpr auto within = 20s;

TEST(StandardErrorEnd, AHangUpIsToldOnStandardErrorWithTheNode) {
    const Board board;
    DoorRun door;
    DoorStart start;
    start.board = &board;
    start.keepStandardError = true;
    start.arguments = {"/N3"};
    CallerEnd caller;
    ASSERT_TRUE(door.StartOnLoopback(start, caller));
    ASSERT_TRUE(caller.WaitFor("Press any key to continue:", within)) << caller.received;
    caller.HangUp();
    ASSERT_EQ(door.WaitForExit(within), 0);

    const std::string errors = door.StandardError();
    const std::size_t header = errors.find("tolvane, node 3");
    ASSERT_NE(header, std::string::npos) << errors;
    EXPECT_NE(errors.find("the last lines of its screen:\n", header), std::string::npos) << errors;
    EXPECT_NE(errors.find("  Carrier Dropped, returning to BBS.\n", header), std::string::npos) << errors;
    EXPECT_EQ(errors.find("tolvane, node 3", header + 1), std::string::npos) << "told once: " << errors;
}
}  // namespace
