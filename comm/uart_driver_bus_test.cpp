// The driver against a recording bus: a plain register file where the UART would be, so every
// access the driver makes, and its order, shows as a transcript.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>

#include "comm/comm_front.h"
#include "comm/uart_driver.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/ports.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/uart8250.h"
#include "support/door_test.h"
#include "support/port_trace.h"

namespace {
// The chip state behind one port. Reads of offsets 0 and 2 consume queued values and the other
// offsets are plain storage, so a test scripts what the chip reports and later looks at what the
// driver left behind.
struct FakeUart {
    std::uint16_t base = 0;
    std::array<std::uint8_t, 8> registers{};
    std::uint8_t divisorLow = 0, divisorHigh = 0;
    std::deque<std::uint8_t> identifications;  // then 0x01: nothing pending
    std::uint8_t stuckIdentification = 0x01;   // answered when the queue is empty
    std::deque<std::uint8_t> received;
    std::string transmitted;
};

// Bit 7 of line control, the divisor latch: while it is set, offsets 0 and 1 reach the two divisor
// bytes instead of the data and interrupt enable registers.
bool LatchOpen(const FakeUart& u) { return (u.registers[3] & 0x80) != 0; }

// Reading has side effects, as on a chip: a data read takes the oldest received byte (0 when there
// is none) and an identification read takes the next queued one. UartOpen and UartSetLine read
// both registers too, so tests fill the queues after those calls.
std::uint8_t FakeRead(void* context, std::uint16_t offset) {
    FakeUart& u = *static_cast<FakeUart*>(context);
    if (offset == 0 && LatchOpen(u)) return u.divisorLow;
    if (offset == 1 && LatchOpen(u)) return u.divisorHigh;
    if (offset == 0) {
        if (u.received.empty()) return 0;
        const std::uint8_t c = u.received.front();
        u.received.pop_front();
        return c;
    }
    if (offset == 2) {
        if (u.identifications.empty()) return u.stuckIdentification;
        const std::uint8_t id = u.identifications.front();
        u.identifications.pop_front();
        return id;
    }
    return u.registers[offset];
}

// Divisor bytes are kept apart from registers[1], so setting a rate leaves the stored interrupt
// enable value alone. A value written at offset 2 is never read back, because reads there are
// answered from the queue.
void FakeWrite(void* context, std::uint16_t offset, std::uint8_t value) {
    FakeUart& u = *static_cast<FakeUart*>(context);
    if (offset == 0 && LatchOpen(u))
        u.divisorLow = value;
    else if (offset == 1 && LatchOpen(u))
        u.divisorHigh = value;
    else if (offset == 0)
        u.transmitted.push_back(static_cast<char>(value));
    else
        u.registers[offset] = value;
}

std::string transcript;

// Gives COM1 and COM2 registers a port digit and a name, so 0x3F9 becomes "1.IER"; other ports
// appear as at least two hex digits, so 0x21 becomes "21".
std::string PortName(std::uint16_t port) {
    static constexpr std::array<const char*, 8> names = {"DATA", "IER", "IIR", "LCR", "MCR", "LSR", "MSR", "SCR"};
    if (port >= 0x3F8 && port <= 0x3FF) return std::string("1.") + names[port - 0x3F8];
    if (port >= 0x2F8 && port <= 0x2FF) return std::string("2.") + names[port - 0x2F8];
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", port);
    return hex;
}

// A traced access as the transcript writes it: "r 1.IIR", "w 20=20".
std::string TranscriptLine(const std::string& access) {
    // The text is cut by position: after "out " or "in " come four hex digits of port, one
    // separator, then two digits of value. A write of 0D to port 03F9 becomes "w 1.IER=0D".
    const bool write = access.rfind("out ", 0) == 0;
    const std::string rest = access.substr(write ? 4 : 3);
    const auto port = static_cast<std::uint16_t>(std::stoul(rest.substr(0, 4), nullptr, 16));
    return (write ? "w " : "r ") + PortName(port) + (write ? "=" + rest.substr(5, 2) : "") + "\n";
}

// Holds a trace only between Listen and the first Heard or TearDown.
std::optional<PortTrace> listening;

struct UartDriverBusTest : DoorTest {
    FakeUart com1;
    FakeUart com2;
    void SetUp() override {
        DoorTest::SetUp();
        com1.base = 0x3F8;
        com2.base = 0x2F8;
        for (FakeUart* u : {&com1, &com2}) {
            RemoveUart8250(u == &com1 ? 1 : 2);
            // The fixture's own FakeUart is the context pointer that FakeRead and FakeWrite cast
            // back, so the two handlers serve both ports without globals.
            ClaimIoPorts(u->base, 8, {registersByOffset<8, &FakeRead, &FakeWrite>.data(), u});
        }
        // Puts the default table back for every test, since some tests move a port to another IRQ.
        UartSetPortTable(defaultPortBase, defaultPortIrq);
        transcript.clear();
    }
    void TearDown() override {
        listening.reset();
        DoorTest::TearDown();
    }
    static void Listen() {
        transcript.clear();
        listening.emplace();
    }
    // What the bus saw since Listen.
    static const std::string& Heard() {
        // The first call stops the trace and turns it into text; later calls return the same text
        // until the next Listen. Accesses made after the first call are therefore not in it.
        if (listening) {
            for (const std::string& access : listening->Stop()) transcript += TranscriptLine(access);
            listening.reset();
        }
        return transcript;
    }
    static void RunRoutine() {
        DisableInterrupts();  // as the processor enters it
        UartInterrupt();
        EnableInterrupts();
    }
};

TEST_F(UartDriverBusTest, OpenProgramsTheChipAndTheMasterInItsOrder) {
    // A nonzero starting value shows that closing restores what was there rather than writing
    // zero. Open sets 0D: received data, line status and modem status interrupts, with the
    // transmitter's (02) still off. On the master, B8 becomes A8 as bit 4, for IRQ 4, is cleared.
    com1.registers[1] = 0x05;
    Listen();
    ASSERT_TRUE(UartOpen(1, 2048, 2048));
    EXPECT_EQ(Heard(),
              "r 1.IER\nw 1.IER=0D\n"
              "r 1.MSR\nr 1.LSR\nr 1.DATA\nr 1.IIR\n"
              "r 21\nw 21=A8\n"
              "r 1.MCR\nw 1.MCR=0B\n");
    Listen();
    UartClose(1);
    EXPECT_EQ(Heard(),
              "w 1.IER=05\n"
              "r 21\nw 21=B8\n"
              "r 1.MSR\nr 1.LSR\nr 1.DATA\nr 1.IIR\n");
}

// The transcript names registers by offset only, so between LCR=83 and the last LCR=03 the writes
// to DATA and IER are the divisor: 115200 / 2400 = 48, hex 30, with a high byte of 00.
TEST_F(UartDriverBusTest, SetLineWritesTheDivisorBehindTheLatchThenEndsTheInterrupt) {
    ASSERT_TRUE(UartOpen(1, 2048, 2048));
    Listen();
    UartSetLine(1, 2400, 8, 'N', 1);
    EXPECT_EQ(Heard(),
              "r 1.LSR\nr 1.DATA\n"
              "w 1.LCR=03\nr 1.LCR\nw 1.LCR=83\nw 1.DATA=30\nw 1.IER=00\nr 1.LCR\nw 1.LCR=03\n"
              "r 1.MSR\nr 1.LSR\nr 1.DATA\nr 1.IIR\n"
              "w 1.MCR=0B\n"
              "r 1.MSR\nr 1.LSR\nr 1.DATA\nr 1.IIR\n"
              "r 1.IIR\nr 1.MSR\nr 1.LSR\n"
              "w 20=20\n");
}

TEST_F(UartDriverBusTest, RatesRoundToTheNearestDivisorAndLineBitsAreComposed) {
    struct Row {
        std::int32_t rate;
        std::uint8_t dataBits;
        char parity;
        std::uint8_t stopBits;
        std::uint16_t divisor;
        std::uint8_t lineControl;
    };
    // Rates under 300 count as 300 (divisor 384), and others round: 115200 / 16800 = 6.86 gives 7,
    // while 76800 gives 1.5 and so 2. Data bits outside 5..8 become 8, stop bits other than 2
    // become 1, and an unknown parity letter means none. For 7, 'O', 2 the bits are 02 + 08 + 04 =
    // 0E.
    constexpr Row rows[] = {
        {110, 8, 'N', 1, 384, 0x03},    {150, 8, 'N', 1, 384, 0x03},   {-1, 8, 'N', 1, 384, 0x03},
        {300, 8, 'N', 1, 384, 0x03},    {1200, 8, 'N', 1, 96, 0x03},   {2400, 8, 'N', 1, 48, 0x03},
        {9600, 8, 'N', 1, 12, 0x03},    {12000, 8, 'N', 1, 10, 0x03},  {16800, 8, 'N', 1, 7, 0x03},
        {19200, 8, 'N', 1, 6, 0x03},    {38400, 8, 'N', 1, 3, 0x03},   {57600, 8, 'N', 1, 2, 0x03},
        {76800, 8, 'N', 1, 2, 0x03},    {115200, 8, 'N', 1, 1, 0x03},  {200000, 8, 'N', 1, 1, 0x03},
        {2400, 8, 'e', 1, 48, 0x1B},    {2400, 9, 'N', 1, 48, 0x03},   {2400, 8, 'N', 3, 48, 0x03},
        {2400, 7, 'O', 2, 48, 0x0E},    {2400, 5, 'm', 1, 48, 0x28},   {2400, 6, 'S', 2, 48, 0x3D},
        {2400, 4, 'x', 0, 48, 0x03},
    };
    ASSERT_TRUE(UartOpen(1, 2048, 2048));
    for (const Row& row : rows) {
        UartSetLine(1, row.rate, row.dataBits, row.parity, row.stopBits);
        EXPECT_EQ(com1.divisorLow | (com1.divisorHigh << 8), row.divisor) << row.rate;
        // Equality also proves the latch was closed again, since bit 7 would show here.
        EXPECT_EQ(com1.registers[3], row.lineControl) << row.rate << " " << int(row.dataBits) << row.parity;
    }
}

TEST_F(UartDriverBusTest, TheRoutineHandlesEachConditionByItsValue) {
    struct Row {
        const char* name;
        std::deque<std::uint8_t> identifications;
        std::string expected;
    };
    // IER 0F is 0D plus the transmitter interrupt. It ends at 0F while 'k' still waits in the
    // ring, and at 0D in the transmitter row, where 'k' (6B) goes out and leaves nothing to send.
    const Row rows[] = {
        {"line status", {0x06}, "r 1.IIR\nr 1.LSR\nr 1.IER\nw 1.IER=0D\nw 1.IER=0F\n"},
        {"received data", {0x04}, "r 1.IIR\nr 1.DATA\nr 1.IER\nw 1.IER=0D\nw 1.IER=0F\n"},
        {"transmitter empty", {0x02}, "r 1.IIR\nw 1.DATA=6B\nr 1.MSR\nr 1.IER\nw 1.IER=0D\n"},
        {"modem status", {0x00}, "r 1.IIR\nr 1.MSR\nr 1.IER\nw 1.IER=0F\n"},  // a character still waits
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(UartOpen(1, 2048, 2048));
        UartSetLine(1, 2400, 8, 'N', 1);
        UartWriteChar(1, 'k');  // transmitter interrupt on: IER 0F
        com1.received = {'r'};
        com1.identifications = row.identifications;
        Listen();
        RunRoutine();
        // The closing identification read finds nothing pending, which ends the scan; only then is
        // the master told the interrupt is over.
        EXPECT_EQ(Heard(), row.expected + "r 1.IIR\nw 20=20\n");
        UartClose(1);
    }
}

TEST_F(UartDriverBusTest, FifoIdentificationsAreHandledByTheirConditionBits) {
    ASSERT_TRUE(UartOpen(1, 2048, 2048));
    UartSetLine(1, 2400, 8, 'N', 1);
    com1.received = {'a', 'b', 'c'};
    // The two top bits are set when the FIFOs are on, so whole-value comparison would miss these.
    // Masked with 06, both C4 and CC give 04, received data; C1 has bit 0 set, meaning nothing
    // pending. Three data conditions fetch one byte each.
    com1.identifications = {0xC4, 0xCC, 0xC4, 0xC1};  // data, receive time-out, data, none
    RunRoutine();
    std::string ring;
    while (UartReceiveFree(1) != 2048) ring.push_back(static_cast<char>(UartReadChar(1)));
    EXPECT_EQ(ring, "abc");
}

TEST_F(UartDriverBusTest, AChipThatNeverStopsReportingEndsTheRoutineAfterABoundedScan) {
    ASSERT_TRUE(UartOpen(1, 16, 16));
    UartSetLine(1, 2400, 8, 'N', 1);
    // Modem status now stays pending however often it is handled, so only the routine's own limit
    // can end the scan.
    com1.stuckIdentification = 0x00;
    Listen();
    RunRoutine();
    // Called for its effect: it stops the trace and fills the transcript searched below.
    Heard();
    std::size_t reads = 0;
    for (std::size_t at = transcript.find("r 1.IIR"); at != std::string::npos; at = transcript.find("r 1.IIR", at + 1))
        ++reads;
    // The bounds follow from the two 16-byte rings opened above: at least 16 + 16 = 32
    // identification reads, at most 64 more, which is 96.
    EXPECT_GE(reads, 32u);
    EXPECT_LE(reads, 16u + 16u + 64u);
    EXPECT_TRUE(transcript.ends_with("w 20=20\n"));
}

TEST_F(UartDriverBusTest, EveryConditionRestartsTheScanFromPortOne) {
    ASSERT_TRUE(UartOpen(1, 2048, 2048));
    ASSERT_TRUE(UartOpen(2, 2048, 2048));
    // Only COM2 reports something, once. After handling it the routine asks COM1 again before
    // COM2, and a full pass with nothing pending ends the scan with a single end of interrupt.
    com2.identifications = {0x00};
    Listen();
    RunRoutine();
    EXPECT_EQ(Heard(),
              "r 1.IIR\nr 2.IIR\n"
              "r 2.MSR\nr 2.IER\nw 2.IER=0D\n"
              "r 1.IIR\nr 2.IIR\n"
              "w 20=20\n");
}

// A port closed beside one still open is no longer scanned; its controller still gets its end of
// interrupt while it is the controller of the port opened last.
TEST_F(UartDriverBusTest, AClosedPortIsScannedNoMoreAndTheLastOpenedNamesTheControllers) {
    struct Row {
        const char* name;
        std::uint8_t firstOpened, lastOpened;
        const char* afterClose;
    };
    constexpr Row rows[] = {
        {"the slave's port opened first", 2, 1, "r 1.IIR\nw 20=20\n"},
        {"the slave's port opened last", 1, 2, "r 1.IIR\nw 20=20\nw A0=20\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UartSetPortTable(defaultPortBase, {4, 11, 4, 3});  // COM2 on the slave
        ASSERT_TRUE(UartOpen(row.firstOpened, 2048, 2048));
        ASSERT_TRUE(UartOpen(row.lastOpened, 2048, 2048));
        Listen();
        RunRoutine();
        // With both ports open the slave gets its end of interrupt in either opening order; the
        // order matters only after COM2 is closed.
        EXPECT_EQ(Heard(), "r 1.IIR\nr 2.IIR\nw 20=20\nw A0=20\n");
        UartClose(2);
        Listen();
        RunRoutine();
        EXPECT_EQ(Heard(), row.afterClose);
        UartCloseAll();
    }
}

// The slave's line on the master (2) is opened with the slave's IRQ and stays open after it.
TEST_F(UartDriverBusTest, TheSlaveGetsItsEndOfInterruptAndItsOwnMaskBack) {
    // The two masks differ only in bit 2, the slave's line: already open in B8, masked in BC. Both
    // must read B8 after the open and still after the close.
    for (const std::uint8_t masterBefore : {0xB8, 0xBC}) {
        SCOPED_TRACE(masterBefore);
        outb(0x21, masterBefore);
        UartSetPortTable(defaultPortBase, {11, 3, 4, 3});
        ASSERT_TRUE(UartOpen(1, 2048, 2048));
        EXPECT_EQ(inb(0x21), 0xB8);
        EXPECT_EQ(inb(0xA1), 0xF7);
        EXPECT_EQ(GetInterruptVector(0x73), &UartInterrupt);
        Listen();
        RunRoutine();
        EXPECT_EQ(Heard(), "r 1.IIR\nw 20=20\nw A0=20\n");
        UartClose(1);
        EXPECT_EQ(inb(0xA1), 0xFF);
        EXPECT_EQ(inb(0x21), 0xB8);
    }
}

TEST_F(UartDriverBusTest, AnIrqBeyondTheControllersFailsTheOpenUntouched) {
    UartSetPortTable(defaultPortBase, {16, 3, 4, 3});
    Listen();
    EXPECT_FALSE(UartOpen(1, 2048, 2048));
    // An empty transcript means the refusal came before any chip register or interrupt mask was
    // even read.
    EXPECT_EQ(Heard(), "");
}
}  // namespace
