// The resident FOSSIL driver's INT 14h functions over a host line, and the door's front on it.
#include "platform/pc/fossil_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "comm/comm_front.h"
#include "platform/dos/clock.h"
#include "platform/dos/interrupts.h"
#include "platform/pc/com_lines.h"
#include "platform/pc/machine.h"
#include "platform/dos/text_screen.h"
#include "support/line_test.h"

namespace {
using FossilDriverTest = LineTest;

// Gives back the registers as the handler left them. A function that answers nothing returns AH as
// it went in, so callers can test for that. The port is DX, counted from 0: port 0 is COM1.
RegisterRecord Int14(std::uint8_t function, std::uint16_t port, std::uint8_t al = 0, std::uint16_t bx = 0) {
    RegisterRecord r;
    r.setAh(function);
    r.setAl(al);
    r.bx = bx;
    r.dx = port;
    CallInterrupt(0x14, r);
    return r;
}

// Looks at one row at a time, so a text that wraps onto a second row is not found.
bool ScreenShows(const std::string& text) {
    for (int row = 1; row <= screenLines; ++row)
        if (ScreenRowText(row).find(text) != std::string::npos) return true;
    return false;
}

TEST_F(FossilDriverTest, InitialisedPortMovesBytesAndReportsStatus) {
    const int caller = CallerPair(1);
    // The caller is there already, but the driver has not put the port in service, so it answers
    // as a port with nothing attached: AX is 0x6008.
    const RegisterRecord before = Int14(0x03, 0);
    EXPECT_EQ(before.al() & 0x80, 0) << "no carrier before initialisation";

    const RegisterRecord init = Int14(0x04, 0);
    EXPECT_EQ(init.ax, 0x1954);
    EXPECT_EQ(init.bl(), 0x1B);

    RegisterRecord status = Int14(0x03, 0);
    EXPECT_EQ(status.al() & 0x88, 0x88) << "carrier, and bit 3 always set";
    // The mask 0x61 picks data ready (0x01), room (0x20) and output empty (0x40).
    EXPECT_EQ(status.ah() & 0x61, 0x60) << "nothing received; room and empty";

    // The last byte, 0xFF, shows that all eight bits pass unchanged.
    for (char c : std::string("Hi\xFF")) {
        const RegisterRecord sent = Int14(0x01, 0, static_cast<std::uint8_t>(c));
        // Only room is checked: the byte just sent may still be queued, so output empty can be
        // clear.
        EXPECT_NE(sent.ah() & 0x20, 0) << "room after the send";
    }
    EXPECT_EQ(Int14(0x08, 0).ah(), 0x08) << "flush answers nothing";
    EXPECT_EQ(ReadWaiting(caller), "Hi\xFF");

    WriteAll(caller, "k");
    status = Int14(0x03, 0);
    EXPECT_NE(status.ah() & 0x01, 0);
    // The whole of AX is compared: AH must be 0, as a timeout would set 0x80 there.
    EXPECT_EQ(Int14(0x02, 0).ax, 'k');
    EXPECT_EQ(Int14(0x03, 0).ah() & 0x01, 0);

    // This takes the port out of service without closing its line, so the carrier bit goes
    // although the caller is still connected.
    Int14(0x05, 0);
    EXPECT_EQ(Int14(0x03, 0).al() & 0x80, 0) << "a de-initialised port serves no more";
}

TEST_F(FossilDriverTest, PortsWithoutALineGiveNoSignatureAndTellTheSysop) {
    struct Row {
        std::uint16_t dx;
        const char* value;  // nullptr: unset
        const char* shown;
    };
    // DX 1 is COM2. The last two rows lie past the machine's four ports, so no line is tried and
    // no problem is shown.
    const Row rows[] = {
        {1, nullptr, "COM2 has no line: set TOLVANE_COM2"},
        {2, "connect:127.0.0.1:1", "COM3 (connect:127.0.0.1:1)"},
        {3, "listen:192.0.2.1:23", "COM4 (listen:192.0.2.1:23)"},
        {4, nullptr, nullptr},
        {0xFFFF, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        if (row.value != nullptr) SetLine(row.dx + 1, row.value);
        const RegisterRecord r = Int14(0x04, row.dx);
        // A failed initialisation leaves the registers alone: AX is still 0x0400, the function
        // number over a zero AL.
        EXPECT_NE(r.ax, 0x1954) << row.dx;
        if (row.shown != nullptr) {
            EXPECT_TRUE(ScreenShows(row.shown)) << row.shown;
        }
        const RegisterRecord status = Int14(0x03, row.dx);
        EXPECT_EQ(status.al(), 0x08) << "no carrier";
        EXPECT_EQ(status.ah(), 0x60);
        EXPECT_EQ(Int14(0x02, row.dx).ah(), 0x80) << "receive gives up at once without a line";
    }
}

// The driver writes a line's output queue in line: a line service that keeps none gives no
// signature, and the port then acts as one with nothing attached, though it served before.
TEST_F(FossilDriverTest, ALineServiceWithoutAnOutputQueueGivesNoSignature) {
    CallerPair(1);
    const ComLineService* hostLines = ConnectedComLines();
    ASSERT_NE(hostLines, nullptr);
    ComLineService noMember = *hostLines;
    noMember.output = nullptr;
    // This one is refused later than noMember: the line is opened first, and closed again when no
    // queue comes back.
    ComLineService noQueue = *hostLines;
    noQueue.output = [](int) -> ComLineOutput* { return nullptr; };
    for (const ComLineService* lines : {&noMember, &noQueue}) {
        // Each round first puts the port in service on the host's lines, so the refusal must also
        // take it out again.
        ConnectComLines(hostLines);
        ASSERT_EQ(Int14(0x04, 0).ax, 0x1954);
        ConnectComLines(lines);
        EXPECT_NE(Int14(0x04, 0).ax, 0x1954);
        EXPECT_EQ(Int14(0x01, 0, 'x').ah(), 0x60) << "the byte is lost at once";
        EXPECT_EQ(Int14(0x03, 0).al(), 0x08) << "no carrier";
    }
    // Only the pointer is kept, so the host's service must be back before the local copies go out
    // of scope.
    ConnectComLines(hostLines);
    EXPECT_EQ(Int14(0x04, 0).ax, 0x1954) << "the host's lines carry it";
}

TEST_F(FossilDriverTest, CarrierLossShowsInStatusAndEndsAReceiveWait) {
    const int caller = CallerPair(1);
    ASSERT_EQ(Int14(0x04, 0).ax, 0x1954);
    WriteAll(caller, "z");
    close(caller);
    // The receive tries to read a byte before it looks at the carrier.
    EXPECT_EQ(Int14(0x02, 0).ax, 'z') << "bytes before the hang-up are still delivered";
    EXPECT_EQ(Int14(0x03, 0).al() & 0x80, 0);
    const std::uint64_t startMs = MonotonicMs();
    EXPECT_EQ(Int14(0x02, 0).ah(), 0x80);
    EXPECT_LT(MonotonicMs() - startMs, 5u);
    // The start time is kept, so the 5 ms cover this transmit together with the receive before it.
    Int14(0x01, 0, 'x');  // dropped, does not wait
    EXPECT_LT(MonotonicMs() - startMs, 5u);
}

TEST_F(FossilDriverTest, ReceiveWaitsAtTheIdlePointForTheNextByte) {
    const int caller = CallerPair(1);
    ASSERT_EQ(Int14(0x04, 0).ax, 0x1954);
    // The caller's byte is already on the socket; the wait finds it at its first pump.
    WriteAll(caller, "q");
    EXPECT_EQ(Int14(0x02, 0).ax, 'q');
}

TEST_F(FossilDriverTest, TransmitAndFlushAreBoundedForAPeerThatStopsReading) {
    CallerPair(1);
    // A small send buffer makes the host stop taking bytes early; the line's queue then fills and
    // a transmit has to wait for room.
    SetSendBuffer(DoorEnd(), 4096);
    ASSERT_EQ(Int14(0x04, 0).ax, 0x1954);
    const std::uint64_t startMs = MonotonicMs();
    int sent = 0;
    // The loop ends when the carrier drops; the count only stops a run in which it never does.
    while (sent < 1'000'000 && (Int14(0x03, 0).al() & 0x80) != 0) {
        Int14(0x01, 0, 'x');
        ++sent;
    }
    EXPECT_LT(sent, 1'000'000) << "the door is not held forever";
    const std::uint64_t waitedMs = MonotonicMs() - startMs;
    EXPECT_GE(waitedMs, 10'000u);
    EXPECT_LE(waitedMs, 11'000u);
    const std::uint64_t flushStartMs = MonotonicMs();
    Int14(0x08, 0);
    EXPECT_LT(MonotonicMs() - flushStartMs, 5u) << "a dead line has nothing to flush";
}

TEST_F(FossilDriverTest, PurgeDropsOutputThatHasNotLeft) {
    const int caller = CallerPair(1);
    SetSendBuffer(DoorEnd(), 4096);
    ASSERT_EQ(Int14(0x04, 0).ax, 0x1954);
    for (int i = 0; i < 40000; ++i) Int14(0x01, 0, 'p');
    EXPECT_EQ(Int14(0x03, 0).ah() & 0x40, 0) << "output still queued";
    Int14(0x09, 0);
    std::string received;
    // The purge cannot recall bytes the host has already taken. Reading them lets the line drain
    // until it reports empty, within 100 rounds.
    for (int i = 0; i < 100 && (Int14(0x03, 0).ah() & 0x40) == 0; ++i) received += ReadWaiting(caller);
    received += ReadWaiting(caller);
    EXPECT_NE(Int14(0x03, 0).ah() & 0x40, 0);
    // Fewer bytes than were sent proves that the purge dropped some.
    EXPECT_LT(received.size(), 40000u);
    EXPECT_EQ(received, std::string(received.size(), 'p'));
}

TEST_F(FossilDriverTest, RateCodeSetsTheSerialDeviceSpeed) {
    struct Row {
        std::uint8_t al;
        speed_t speed;
    };
    // The top three bits of AL choose the rate: 0x43 >> 5 is 2, which is 300. The low five bits do
    // not affect it.
    constexpr Row rows[] = {{0x43, B300},  {0x63, B600},   {0x83, B1200}, {0xA3, B2400},
                            {0xC3, B4800}, {0xE3, B9600}, {0x03, B19200}, {0x23, B38400}};
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    Keep(master);
    Keep(slave);
    SetLine(2, ttyname(slave));
    ASSERT_EQ(Int14(0x04, 1).ax, 0x1954);
    for (const Row& row : rows) {
        Int14(0x00, 1, row.al);
        // Terminal settings belong to the device, not to a descriptor, so the test's own slave
        // descriptor shows the speed the line set.
        termios settings{};
        ASSERT_EQ(tcgetattr(slave, &settings), 0);
        EXPECT_EQ(cfgetospeed(&settings), row.speed) << std::hex << int{row.al};
    }
}

TEST_F(FossilDriverTest, DoorFrontWorksThroughTheDriver) {
    const int caller = CallerPair(2);
    SelectFossil();
    CommOpen(2);
    ASSERT_TRUE(CommLineReady());
    CommSetSpeed(38400);
    EXPECT_TRUE(CommCarrier());
    for (char c : std::string("Tolvane\r\n")) CommSendChar(static_cast<std::uint8_t>(c));
    // Without the flush, the last characters could still be in the line's queue when the caller
    // reads.
    CommFlushOutput();
    EXPECT_EQ(ReadWaiting(caller), "Tolvane\r\n");
    WriteAll(caller, "p");
    EXPECT_TRUE(CommCharWaiting());
    std::uint8_t ch = 0;
    CommReceiveChar(ch);
    EXPECT_EQ(ch, 'p');
    EXPECT_FALSE(CommCharWaiting());
    CommClose();
    EXPECT_FALSE(CommCarrier());
}
}  // namespace
