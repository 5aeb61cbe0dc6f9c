// The driver against the emulated chip and interrupt controllers.
#include "comm/uart_driver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "comm/comm_front.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/heap.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/ports.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/machine.h"
#include "platform/pc/uart8250.h"
#include "support/door_test.h"
#include "support/port_trace.h"
#include "support/scripted_line.h"

namespace {
constexpr std::uint16_t masterMask = 0x21, slaveMask = 0xA1;
constexpr std::uint8_t irq4Vector = 0x0C, irq3Vector = 0x0B, irq10Vector = 0x72;

void BiosHandler() {}

struct MachineSnapshot {
    std::uint8_t masterMask, slaveMask;
    InterruptVector irq3, irq4, irq10;
    std::size_t heapBlocks;
    bool operator==(const MachineSnapshot&) const = default;
};
MachineSnapshot Snapshot() {
    return {inb(masterMask), inb(slaveMask), GetInterruptVector(irq3Vector), GetInterruptVector(irq4Vector),
            GetInterruptVector(irq10Vector), HeapBlocksInUse()};
}

std::string Characters(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) text.push_back(static_cast<char>(i & 0xFF));
    return text;
}

struct UartDriverTest : DoorTest {
    ScriptedLine line;
    void SetUp() override {
        DoorTest::SetUp();
        ConnectUartFarSide(1, &line);
        UartSetPortTable(defaultPortBase, defaultPortIrq);
        for (std::uint8_t v : {irq3Vector, irq4Vector, irq10Vector}) SetInterruptVector(v, &BiosHandler);
    }
    static void OpenAt115200(std::uint8_t port, std::uint16_t ringSize = 2048) {
        ASSERT_TRUE(UartOpen(port, ringSize, ringSize));
        UartSetLine(port, 115200, 8, 'N', 1);
    }
    // Until the far side has handed over everything, and a few character times more.
    static void LetTheLineDeliver(const ScriptedLine& from) {
        IdleUntil([&] { return from.incoming.empty(); });
        IdleUntil([] { return false; }, 3);
    }
    static std::string ReadEverything(std::uint8_t port) {
        std::string text;
        while (UartReceiveFree(port) != UartReceiveSize(port) && text.size() < 70000)
            text.push_back(static_cast<char>(UartReadChar(port)));
        return text;
    }
};

TEST_F(UartDriverTest, TheReceiveRingKeepsTheOldestCharactersAndDropsWhatDoesNotFit) {
    OpenAt115200(1);
    EXPECT_EQ(UartReceiveFree(1), 2048);
    EXPECT_EQ(UartReadChar(1), 0);  // an empty ring gives NUL and stays empty
    EXPECT_EQ(UartReceiveFree(1), 2048);

    line.Deliver(Characters(1, 1));
    LetTheLineDeliver(line);
    EXPECT_EQ(UartReceiveFree(1), 2047);
    line.Deliver(Characters(2, 2049));
    LetTheLineDeliver(line);
    EXPECT_EQ(UartReceiveFree(1), 0);

    EXPECT_EQ(UartReadChar(1), 1);
    EXPECT_EQ(UartReceiveFree(1), 1) << "the head wrapped to the first slot, behind the tail";
    line.Deliver(Characters(2050, 2050));
    LetTheLineDeliver(line);
    EXPECT_EQ(UartReadChar(1), 2);
    EXPECT_EQ(UartReceiveFree(1), 1) << "2047 held across the wrap";
    EXPECT_EQ(ReadEverything(1), Characters(3, 2048) + Characters(2050, 2050));
    EXPECT_FALSE(UartCharWaiting(1));

    line.Deliver("z");
    LetTheLineDeliver(line);
    EXPECT_TRUE(UartCharWaiting(1));
    UartClose(1);
    EXPECT_FALSE(UartCharWaiting(1)) << "a closed port holds nothing, whatever its ring held";
    ASSERT_TRUE(UartOpen(1, 16, 16));
    EXPECT_FALSE(UartCharWaiting(1)) << "nor does it once opened again";
    EXPECT_EQ(UartReceiveFree(1), 16);
}

TEST_F(UartDriverTest, WrittenCharactersLeaveThroughTheTransmitInterruptAndDrainWaitsForThem) {
    OpenAt115200(1);
    const std::uint64_t startUs = MonotonicUs();
    UartDrain(1);  // nothing queued, transmitter interrupt off: at once
    EXPECT_EQ(MonotonicUs(), startUs);

    for (char c : std::string("hello")) UartWriteChar(1, static_cast<std::uint8_t>(c));
    EXPECT_EQ(line.sent, "hello");
    EXPECT_EQ(inb(0x3F9), 0x0D);  // the routine turned its interrupt off again

    line.blockedUntilMs = MonotonicMs() + 300;
    for (char c : std::string("world")) UartWriteChar(1, static_cast<std::uint8_t>(c));
    EXPECT_EQ(line.sent, "hello");
    UartDrain(1);
    EXPECT_EQ(line.sent, "helloworld");
    EXPECT_GE(MonotonicMs(), line.blockedUntilMs);
}

TEST_F(UartDriverTest, OpenAndCloseLeaveTheControllersVectorsAndHeapAsTheyWere) {
    outb(0x3F9, 0x00);
    const MachineSnapshot before = Snapshot();
    ASSERT_TRUE(UartOpen(1, 2048, 2048));
    EXPECT_EQ(GetInterruptVector(irq4Vector), &UartInterrupt);
    EXPECT_EQ(inb(masterMask), 0xA8);
    EXPECT_EQ(inb(0x3F9), 0x0D);
    EXPECT_EQ(inb(0x3FC), 0x0B);
    EXPECT_EQ(HeapBlocksInUse(), before.heapBlocks + 2);

    PortTrace trace;
    EXPECT_FALSE(UartOpen(1, 2048, 2048));
    EXPECT_EQ(trace.Stop().size(), 0u);

    UartClose(1);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(inb(0x3F9), 0x00);
    EXPECT_EQ(inb(0x3FC), 0x0B);  // DTR, RTS and OUT2 stay on
    EXPECT_EQ(UartReceiveFree(1), 0);
}

TEST_F(UartDriverTest, TwoPortsOnIrq4ShareTheRoutineAndOnlyTheLastCloseRestores) {
    ScriptedLine com3;
    ConnectUartFarSide(3, &com3);
    const MachineSnapshot before = Snapshot();
    OpenAt115200(1);
    OpenAt115200(3);
    line.Deliver("a");
    com3.Deliver("b");
    LetTheLineDeliver(line);
    EXPECT_EQ(ReadEverything(1), "a");
    EXPECT_EQ(ReadEverything(3), "b");

    UartClose(1);
    EXPECT_EQ(GetInterruptVector(irq4Vector), &UartInterrupt);
    EXPECT_EQ(inb(masterMask) & 0x10, 0);
    com3.Deliver("c");
    LetTheLineDeliver(com3);
    EXPECT_EQ(ReadEverything(3), "c");

    UartClose(3);
    EXPECT_EQ(Snapshot(), before);
}

// The slave needs its own end of interrupt, or its in-service bit blocks every later request;
// with ports on both controllers the one opened last must not decide that, nor which mask a
// close sets.
TEST_F(UartDriverTest, APortOnTheSlaveKeepsWorkingBesideOneOnTheMaster) {
    ScriptedLine com2;
    RemoveUart8250(2);
    ASSERT_TRUE(InstallUart8250(2, 0x2F8, 10));
    ConnectUartFarSide(2, &com2);
    UartSetPortTable(defaultPortBase, {4, 10, 4, 3});
    const MachineSnapshot before = Snapshot();

    OpenAt115200(2);
    EXPECT_EQ(GetInterruptVector(irq10Vector), &UartInterrupt);
    EXPECT_EQ(inb(slaveMask), 0xFB);
    OpenAt115200(1);
    for (const char* text : {"one", "two", "three"}) {  // one port at a time: no interrupt of
        com2.Deliver(text);                              // the other serves it in passing
        LetTheLineDeliver(com2);
        EXPECT_EQ(ReadEverything(2), text);
        line.Deliver(text);
        LetTheLineDeliver(line);
        EXPECT_EQ(ReadEverything(1), text);
    }
    UartClose(2);
    EXPECT_EQ(inb(slaveMask), 0xFF);
    EXPECT_EQ(inb(masterMask), 0xA8);  // line 2 stays open for the slave; IRQ 4 still in use
    UartClose(1);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(UartDriverTest, RingsThatCannotBeAllocatedFailTheOpenAndUndoIt) {
    struct Row {
        const char* name;
        bool heapFails;
        std::uint16_t transmitSize;  // 0: the second ring cannot be had
    };
    constexpr Row rows[] = {{"heap exhausted", true, 2048}, {"second ring fails", false, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        outb(0x3F9, 0x00);
        outb(0x3FC, 0x00);
        const MachineSnapshot before = Snapshot();
        SetHeapFailure(row.heapFails);
        EXPECT_FALSE(UartOpen(1, 2048, row.transmitSize));
        SetHeapFailure(false);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(inb(0x3F9), 0x00);
        EXPECT_EQ(inb(0x3FC), 0x00);
        EXPECT_EQ(UartReceiveFree(1), 0);
        EXPECT_TRUE(UartOpen(1, 2048, 2048));
        UartClose(1);
    }
}

TEST_F(UartDriverTest, WithTheWrongIrqTheWaitsGiveUpAndTheCardCountsAsSilentNamingItsIrq) {
    UartSetPortTable(defaultPortBase, {3, 3, 4, 3});  // the card sits on IRQ 4
    ASSERT_TRUE(UartOpen(1, 16, 4));
    UartSetLine(1, 115200, 8, 'N', 1);
    for (char c : std::string("abcd")) UartWriteChar(1, static_cast<std::uint8_t>(c));
    EXPECT_EQ(UartCardSilence(1).kind, UartSilence::Kind::none);  // not yet: a second is allowed
    EXPECT_TRUE(UartCarrier(1));
    const std::uint64_t startMs = MonotonicMs();
    UartWriteChar(1, 'e');  // ring full, no interrupt will ever empty it
    EXPECT_GE(MonotonicMs() - startMs, 2000u);
    EXPECT_LT(MonotonicMs() - startMs, 2100u);
    const std::uint64_t afterMs = MonotonicMs();
    UartWriteChar(1, 'f');
    EXPECT_EQ(MonotonicMs(), afterMs);

    const UartSilence silence = UartCardSilence(1);
    EXPECT_EQ(silence.kind, UartSilence::Kind::noInterrupt);
    EXPECT_EQ(silence.base, 0x3F8);
    EXPECT_EQ(silence.irq, 3);
    EXPECT_EQ(silence.answeringIrq, 4);
    EXPECT_FALSE(UartCarrier(1));  // the door ends as on a lost carrier
    UartDrain(1);                  // and does not wait for a card that never moves
    EXPECT_EQ(MonotonicMs(), afterMs);
    EXPECT_EQ(line.sent, "");

    UartPurge(1, 'O');  // room again: once the ring is full again, a character waits again
    for (char c : std::string("ghij")) UartWriteChar(1, static_cast<std::uint8_t>(c));
    const std::uint64_t refilledMs = MonotonicMs();
    UartWriteChar(1, 'k');
    EXPECT_GE(MonotonicMs() - refilledMs, 2000u);
    UartClose(1);
    EXPECT_EQ(GetInterruptVector(irq3Vector), &BiosHandler);
    EXPECT_EQ(inb(masterMask), 0xB8);
}

TEST_F(UartDriverTest, WhereNoCardSitsThePortIsSilentAtOnce) {
    UartSetPortTable({0x2A0, 0x2F8, 0x3E8, 0x2E8}, defaultPortIrq);
    ASSERT_TRUE(UartOpen(1, 16, 64));
    const UartSilence silence = UartCardSilence(1);
    EXPECT_EQ(silence.kind, UartSilence::Kind::noCard);
    EXPECT_EQ(silence.base, 0x2A0);
    EXPECT_FALSE(UartCarrier(1));  // the floating bus would read as a carrier
    UartClose(1);
}

TEST_F(UartDriverTest, ACardThatInterruptsNeverCountsAsSilent) {
    ASSERT_TRUE(UartOpen(1, 16, 64));
    UartSetLine(1, 115200, 8, 'N', 1);
    for (char c : std::string("hello")) UartWriteChar(1, static_cast<std::uint8_t>(c));
    UartDrain(1);
    DelayMs(5000);
    EXPECT_EQ(UartCardSilence(1).kind, UartSilence::Kind::none);
    EXPECT_TRUE(UartCarrier(1));
    EXPECT_EQ(line.sent, "hello");
    UartClose(1);
}

TEST_F(UartDriverTest, TheRegisterTestsReadTheChipOpenOrNot) {
    struct Row {
        bool carrier, clearToSend;
        std::size_t room;
    };
    constexpr Row rows[] = {{true, true, 100}, {false, true, 100}, {true, false, 100}, {true, true, 0}};
    for (const Row& row : rows) {
        line.carrier = row.carrier;
        line.clearToSend = row.clearToSend;
        line.room = row.room;
        outb(0x3F8, 'x');  // straight into THR: it stays there when the far side has no room
        EXPECT_EQ(UartCarrier(1), row.carrier);
        EXPECT_EQ(UartMustWait(1), !row.clearToSend || row.room == 0);
        line.room = 1;
        MachinePump();
    }
    for (std::uint8_t port : {0, 5}) {
        EXPECT_FALSE(UartCarrier(port));
        EXPECT_FALSE(UartMustWait(port));
    }
}

TEST_F(UartDriverTest, ClosedOrInvalidPortsMoveNothing) {
    line.Deliver("abc");
    for (std::uint8_t port : {0, 1, 5}) {
        UartWriteChar(port, 'x');
        UartDrain(port);
        UartPurge(port, 'B');
        UartSetLine(port, 2400, 8, 'N', 1);
        UartClose(port);
        EXPECT_EQ(UartReadChar(port), 0);
        EXPECT_EQ(UartReceiveFree(port), 0);
        EXPECT_EQ(UartReceiveSize(port), 0);
    }
    EXPECT_FALSE(UartOpen(0, 2048, 2048));
    EXPECT_FALSE(UartOpen(5, 2048, 2048));
    EXPECT_EQ(line.sent, "");
    EXPECT_EQ(HeapBlocksInUse(), 0u);
}

TEST_F(UartDriverTest, PurgeEmptiesTheNamedRings) {
    OpenAt115200(1);
    line.Deliver("abc");
    LetTheLineDeliver(line);
    UartPurge(1, 'o');
    EXPECT_EQ(UartReceiveFree(1), 2045);
    UartPurge(1, 'x');
    EXPECT_EQ(UartReceiveFree(1), 2045);
    UartPurge(1, 'i');
    EXPECT_EQ(UartReceiveFree(1), 2048);
    line.Deliver("d");
    LetTheLineDeliver(line);
    EXPECT_EQ(ReadEverything(1), "d");
}

// A termination signal that arrives while the transmit interrupt routine runs (here: at its first
// write to the transmitter) ends the program at its next idle point, not inside the routine: the
// exit handler's drain then gets the interrupts it waits for, and everything queued leaves.
TEST_F(UartDriverTest, ASignalDuringTheInterruptRoutineEndsTheProgramAtItsIdlePoint) {
    static const std::string screen = Characters(0, 999);
    static std::uint64_t drainedAfterUs;
    static std::uint64_t signalledAtUs;
    drainedAfterUs = signalledAtUs = 0;
    line.taken = [] {  // the first character's write to the holding register reaches the line
        if (signalledAtUs == 0) {
            signalledAtUs = MonotonicUs();
            NoteTerminationSignal(SIGTERM);
        }
    };
    const int exitCode = RunProgram([] {
        OpenAt115200(1);
        SetExitProc([] {
            UartDrain(1);
            drainedAfterUs = MonotonicUs() - signalledAtUs;
        });
        for (char c : screen) UartWriteChar(1, static_cast<std::uint8_t>(c));
        IdleUntil([] { return false; });
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(line.sent.size(), screen.size());
    EXPECT_TRUE(line.sent == screen);
    // 1000 characters at 115200 bps take 87 ms; a drain that gets no interrupts stalls for 2 s,
    // and without the signal the program would idle for 10 s.
    EXPECT_LT(drainedAfterUs, 200'000u);
}
}  // namespace
