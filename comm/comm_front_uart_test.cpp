// The communications front on its internal path, down to the emulated chip.
#include <gtest/gtest.h>

#include <string>

#include "comm/comm_front.h"
#include "comm/uart_driver.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/ports.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/uart8250.h"
#include "support/door_test.h"
#include "support/scripted_line.h"

namespace {
// Set by the simulated program after its last send. It sits at namespace scope because the lambda
// given to RunProgram captures nothing; if it is still false afterwards, a send never came back.
bool sendReturned = false;

// Only its address matters: it is the handler found before the open, which close has to put back.
void BiosHandler() {}

struct CommFrontUartTest : DoorTest {
    ScriptedLine line;
    void SetUp() override {
        DoorTest::SetUp();
        ConnectUartFarSide(1, &line);
        sendReturned = false;
        PerComPort<std::uint16_t> bases;
        PerComPort<std::uint8_t> irqs;
        GetDefaultPortTable(bases, irqs);
        SetPortTable(bases, irqs);
        SetInterruptVector(0x0C, &BiosHandler);
    }
};

TEST_F(CommFrontUartTest, ALineOpenedOnComOneCarriesCharactersBothWays) {
    CommOpen(1);
    CommSetSpeed(38400);
    EXPECT_TRUE(CommLineReady());
    EXPECT_EQ(line.speeds.back(), 38400);  // divisor 3
    for (char c : std::string("RIP?")) CommSendChar(static_cast<std::uint8_t>(c));
    CommFlushOutput();
    EXPECT_EQ(line.sent, "RIP?");
    line.Deliver("RIPSCRIP");
    EXPECT_TRUE(IdleUntil([] { return CommCharWaiting(); }));
    std::uint8_t ch = 0;
    CommReceiveChar(ch);
    EXPECT_EQ(ch, 'R');
    EXPECT_TRUE(CommCarrier());
}

TEST_F(CommFrontUartTest, AFullReceiveRingStillCountsAsCharactersWaiting) {
    CommOpen(1);
    CommSetSpeed(115200);
    line.Deliver(std::string(2048, 'z'));
    IdleUntil([&] { return line.incoming.empty(); });
    // A condition that never holds makes this a plain wait, so the handler can move the last
    // character from the chip into the ring.
    IdleUntil([] { return false; }, 3);
    EXPECT_EQ(UartReceiveFree(1), 0);
    EXPECT_TRUE(CommCharWaiting());
}

TEST_F(CommFrontUartTest, OpeningComOneTwiceReopensItAndCloseRestoresTheFirstVector) {
    CommOpen(1);
    EXPECT_TRUE(CommLineReady());
    CommOpen(1);
    EXPECT_TRUE(CommLineReady());
    EXPECT_EQ(GetInterruptVector(0x0C), &UartInterrupt);
    CommClose();
    // The driver saves a vector only when its own handler is not installed there, so the second
    // open cannot record UartInterrupt as the one to restore.
    EXPECT_EQ(GetInterruptVector(0x0C), &BiosHandler);
    // Bit 4 of 0xB8 is set: IRQ 4 is masked again at the master controller.
    EXPECT_EQ(inb(0x21), 0xB8);
}

TEST_F(CommFrontUartTest, PortFiveIsNoLine) {
    // Valid ports are 1 to 4. The number is still recorded as the active port, but the line is not
    // ready and each operation below has to cope with that.
    CommOpen(5);
    EXPECT_FALSE(CommLineReady());
    EXPECT_EQ(CommActivePort(), 5);
    EXPECT_FALSE(CommCarrier());
    EXPECT_FALSE(CommCharWaiting());
    CommSendChar('a');
    CommFlushOutput();
    EXPECT_EQ(line.sent, "");
}

// The send waits for CTS and for the holding register while carrier lasts, and gives up the
// moment carrier goes: the byte is lost, as a FOSSIL loses it, and the door's own look at the
// carrier ends it (as a carrier lost, which the log names so).
TEST_F(CommFrontUartTest, CarrierLostWhileASendWaitsLosesTheByteAtOnce) {
    struct Row {
        const char* name;
        bool clearToSend;
        std::size_t room;  // 0: the holding register never empties
    };
    constexpr Row rows[] = {{"CTS held off", false, 100}, {"transmitter busy", true, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResetEverything();
        ConnectUartFarSide(1, &line);
        line = ScriptedLine{};
        line.clearToSend = row.clearToSend;
        line.room = row.room;
        line.carrierLostAtMs = 500;
        const int exitCode = RunProgram([] {
            PerComPort<std::uint16_t> bases;
            PerComPort<std::uint8_t> irqs;
            GetDefaultPortTable(bases, irqs);
            SetPortTable(bases, irqs);
            CommOpen(1);
            CommSetSpeed(2400);
            CommSendChar('a');  // with no room it stays in the holding register
            CommSendChar('b');
            sendReturned = true;
        });
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(sendReturned);
        EXPECT_FALSE(CommCarrier());
        EXPECT_GE(MonotonicMs(), 500u);
        EXPECT_LT(MonotonicMs(), 600u);
        EXPECT_EQ(line.sent, "");
    }
}

// On the internal driver the front opens the line 8N1 and purges what waits to be sent, never
// what the caller typed.
TEST_F(CommFrontUartTest, SpeedIsSetEightNOneAndPurgeTakesOnlyTheOutput) {
    constexpr std::uint16_t lineControl = 0x3F8 + 3;
    CommOpen(1);
    CommSetSpeed(2400);
    EXPECT_EQ(inb(lineControl), 0x03) << "8 data bits, no parity, 1 stop bit, latch off";

    line.Deliver("RIP");
    // All three characters must be in the receive ring before the purge, or finding them
    // afterwards would prove nothing.
    ASSERT_TRUE(IdleUntil([] { return UartReceiveFree(1) == UartReceiveSize(1) - 3; }, 50));
    line.blockedUntilMs = MonotonicMs() + 100;
    // Written straight to the driver: the front's send waits for the transmitter on each
    // character, so nothing would pile up in the ring to purge.
    for (char c : std::string("abcdef")) UartWriteChar(1, static_cast<std::uint8_t>(c));
    CommPurgeOutput();
    // Outlasts the 100 ms block, so bytes that survived the purge would show up in line.sent.
    IdleUntil([] { return false; }, 300);
    EXPECT_LE(line.sent.size(), 1u) << "at most the byte already in the holding register: " << line.sent;
    EXPECT_TRUE(CommCharWaiting());
    std::uint8_t ch = 0;
    CommReceiveChar(ch);
    EXPECT_EQ(ch, 'R');
}
}  // namespace
