// The door's own UART driver on a port table that does not match the serial card: the control
// file's PORT1 names another IRQ than the card's jumpers, or an address where no card sits. The
// caller would get nothing and the node would be held until the time ran out; the driver notices
// that the card does not answer, says so once (the port, the address and IRQ in use, what is
// wrong) and the door ends as on a lost carrier.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/board.h"
#include "support/pty_sysop.h"

namespace {
using namespace std::chrono_literals;

struct SilentCardCase {
    const char* name;
    const char* controlFile;
    const char* jumpers;   // after the line in TOLVANE_COM1
    const char* report;    // the first line the sysop reads
    const char* wrong;     // what is wrong, as the report says it
};

void PrintTo(const SilentCardCase& c, std::ostream* out) { *out << c.name; }

const SilentCardCase silentCardCases[] = {
    {"WrongIrq", "BBSTYPE DOORSYS\r\nPORT1 3F8 5\r\n", "", "ERROR: COM1 (address 3F8, IRQ 5) does not answer",
     "its card interrupts on IRQ 4"},
    {"WrongIrqOnTheSlave", "BBSTYPE DOORSYS\r\nPORT1 3F8 4\r\n", ",irq=10",
     "ERROR: COM1 (address 3F8, IRQ 4) does not answer", "its card interrupts on IRQ 10"},
    {"NoCardAtTheAddress", "BBSTYPE DOORSYS\r\nPORT1 2A0 4\r\n", "", "ERROR: COM1 (address 2A0, IRQ 4) does not answer",
     "no card at address 2A0"},
};

class SilentCard : public ::testing::TestWithParam<SilentCardCase> {};

TEST_P(SilentCard, IsReportedAndEndsTheDoorAsOnALostCarrier) {
    const SilentCardCase& card = GetParam();
    const Board board({.controlFile = card.controlFile, .caller = {.graphics = "RIP"}});
    int line[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line), 0);
    PtySysop sysop({{DoorBinary()},
                    {"TERM=linux", "TOLVANE_COM1=fd:" + std::to_string(line[0]) + card.jumpers},
                    board.Path(),
                    {line[0]}});
    ::close(line[0]);
    ASSERT_TRUE(sysop.Started());
    ASSERT_TRUE(sysop.WaitForExit(15s)) << sysop.ScreenText();
    ::close(line[1]);
    EXPECT_EQ(sysop.ExitCode(), 0);
    const std::string screen = sysop.ScreenText();
    EXPECT_NE(screen.find(card.report), std::string::npos) << screen;
    EXPECT_NE(screen.find(card.wrong), std::string::npos) << screen;
    EXPECT_NE(screen.find("PORT1"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Carrier Dropped, returning to BBS."), std::string::npos) << screen;
    EXPECT_NE(FileBytes(board.Path() + "/tolvane.log").find(card.report), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cards, SilentCard, ::testing::ValuesIn(silentCardCases),
                         [](const ::testing::TestParamInfo<SilentCardCase>& info) { return std::string(info.param.name); });
}  // namespace
