// The door ends once, and outside the BIOS, when the sysop hangs up while the caller's line takes
// nothing: the FOSSIL driver's wait for room runs none of the program's idle work, so the sysop's
// key is carried out at the program's own next wait, not inside the blocked transmit.
#include <string>

#include "door/startup.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/keyboard.h"
#include "runtime/door_state.h"
#include "runtime/key_input.h"
#include "runtime/output.h"
#include "support/line_test.h"

namespace {
constexpr std::uint8_t fossilInterrupt = 0x14;

SoftwareInterruptHandler driver = nullptr;
int depth = 0;
int deepest = 0;
int exitChainRuns = 0;

// Around the machine's FOSSIL driver: how deep INT 14h calls nest.
void CountingFossil(RegisterRecord& r) {
    ++depth;
    deepest = std::max(deepest, depth);
    try {
        driver(r);
    } catch (...) {
        --depth;
        throw;
    }
    --depth;
}

void CountExitChain() { ++exitChainRuns; }

struct BlockedLineTest : LineTest {
    void SetUp() override {
        LineTest::SetUp();
        depth = deepest = exitChainRuns = 0;
    }
};

TEST_F(BlockedLineTest, TheSysopsHangUpDuringABlockedTransmitEndsTheDoorOnceOutsideTheDriver) {
    CallerPair(1);  // the caller's end is never read
    SetSendBuffer(DoorEnd(), 4096);
    WriteTestFile("tolvane.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\n");
    WriteTestFile("DOOR.SYS", "COM1:\r\n\r\n\r\n\r\n38400\r\n\r\n\r\n\r\n\r\nJOHN SMITH\r\n\r\n\r\n\r\n\r\n30\r\n\r\n"
                              "\r\n\r\n45\r\nGR\r\n");
    driver = GetSoftwareInterrupt(fossilInterrupt);
    ASSERT_NE(driver, nullptr);
    SetSoftwareInterrupt(fossilInterrupt, &CountingFossil);
    SetExitProc(&CountExitChain);
    static std::uint64_t sysopKeyAtMs;
    sysopKeyAtMs = MonotonicMs() + 5'000;
    const int code = RunProgram([] {
        StartUp("tolvane.ctl");
        // Far more than the line and its queue hold: the transmit blocks while the sysop's key
        // comes.
        KeyboardPushExtendedAt(sysopKeyAtMs, scan::altH);
        for (int i = 0; i < 20'000; ++i) SendRemote(std::string(16, 'x'));
        for (;;) GetKey();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(exitChainRuns, 1) << "the exit handler ran once";
    EXPECT_EQ(deepest, 1) << "no INT 14h call inside another";
    EXPECT_EQ(depth, 0);
    EXPECT_TRUE(door.carrierLost);
    EXPECT_GE(MonotonicMs(), sysopKeyAtMs);
}
}  // namespace
