#include "platform/pc/uart8250.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/ports.h"
#include "platform/pc/com_lines.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/machine.h"
#include "support/door_test.h"
#include "support/scripted_line.h"

namespace {
// Datasheet register offsets and values, written out here on purpose: the chip is checked against
// the datasheet, not against its own constants.
constexpr std::uint16_t com1 = 0x3F8;
constexpr std::uint16_t rbr = 0, ier = 1, iir = 2, lcr = 3, mcr = 4, lsr = 5, msr = 6;
constexpr std::uint16_t picCommand = 0x20;

std::uint8_t In(std::uint16_t offset) { return inb(static_cast<std::uint16_t>(com1 + offset)); }
void Out(std::uint16_t offset, std::uint8_t value) { outb(static_cast<std::uint16_t>(com1 + offset), value); }
std::uint8_t PicRequests() {
    outb(picCommand, 0x0A);
    return inb(picCommand);
}

struct UartChipTest : DoorTest {
    ScriptedLine line;
    void SetUp() override {
        DoorTest::SetUp();
        ConnectUartFarSide(1, &line);
    }
    void SetSpeed(std::uint16_t divisor, std::uint8_t lineControl) {
        Out(lcr, 0x80);
        Out(rbr, static_cast<std::uint8_t>(divisor & 0xFF));
        Out(ier, static_cast<std::uint8_t>(divisor >> 8));
        Out(lcr, lineControl);
    }
};

TEST_F(UartChipTest, PowerOnRegistersAndTheLinesOfWhatIsPluggedIn) {
    EXPECT_EQ(In(ier), 0x00);
    EXPECT_EQ(In(iir), 0x01);
    EXPECT_EQ(In(lcr), 0x00);
    EXPECT_EQ(In(mcr), 0x00);
    EXPECT_EQ(In(lsr), 0x60);
    EXPECT_EQ(In(msr), 0x90);  // carrier and CTS up, and plugging in is no change
    EXPECT_EQ(inb(0x2F8 + msr), 0x00);  // COM2: nothing plugged in
    EXPECT_EQ(line.speeds, (std::vector<std::int32_t>{9600}));
}

TEST_F(UartChipTest, IdentificationFollowsPriorityAndEachConditionClearsTheDatasheetWay) {
    Out(ier, 0x0F);                          // every source; THR is empty, so THRE is raised
    Out(mcr, 0x09);                          // DTR, OUT2
    line.Deliver("ab");
    MachinePump();                           // 'a' arrives
    IdleUntil([&] { return line.incoming.empty(); });  // 'b' overruns the unread 'a'
    line.carrier = false;
    MachinePump();                           // delta carrier detect

    struct Row {
        std::uint8_t identification;
        std::uint16_t clearedByReading;
    };
    constexpr Row rows[] = {{0x06, lsr}, {0x04, rbr}, {0x02, iir}, {0x00, msr}};
    for (const Row& row : rows) {
        ASSERT_EQ(In(iir), row.identification);
        if (row.clearedByReading != iir) In(row.clearedByReading);
    }
    EXPECT_EQ(In(iir), 0x01);
}

TEST_F(UartChipTest, ReadingClearsLineAndModemStatusAndReceiveData) {
    Out(mcr, 0x01);
    line.Deliver("ab");
    MachinePump();
    IdleUntil([&] { return line.incoming.empty(); });
    EXPECT_EQ(In(lsr), 0x63);  // data ready, overrun, transmitter idle
    EXPECT_EQ(In(lsr), 0x61);
    EXPECT_EQ(In(rbr), 'b');  // the newer byte overwrote the unread one
    EXPECT_EQ(In(lsr), 0x60);

    line.clearToSend = false;
    EXPECT_EQ(In(msr), 0x81);  // delta CTS with CTS now low
    EXPECT_EQ(In(msr), 0x80);
    line.carrier = false;
    EXPECT_EQ(In(msr), 0x08);
    EXPECT_EQ(In(msr), 0x00);
}

TEST_F(UartChipTest, TheHoldingRegisterEmptyIndicationAndItsReArming) {
    line.room = 0;
    Out(ier, 0x02);
    EXPECT_EQ(In(iir), 0x02);
    EXPECT_EQ(In(iir), 0x01);  // reading IIR took the indication away
    Out(ier, 0x00);
    Out(ier, 0x02);            // enabling it again with THR empty raises it anew
    Out(rbr, 'x');             // writing THR clears it
    EXPECT_EQ(In(iir), 0x01);
    EXPECT_EQ(In(lsr) & 0x60, 0x00);  // the far side has no room: the byte waits in THR

    line.room = 1;
    MachinePump();
    EXPECT_EQ(line.sent, "x");
    EXPECT_EQ(In(lsr) & 0x60, 0x60);
    EXPECT_EQ(In(iir), 0x02);  // THR emptied
}

TEST_F(UartChipTest, Out2GatesTheInterruptLine) {
    Out(ier, 0x02);  // pending at once
    EXPECT_EQ(PicRequests() & 0x10, 0x00);
    Out(mcr, 0x03);
    EXPECT_EQ(PicRequests() & 0x10, 0x00);
    Out(mcr, 0x08);
    EXPECT_EQ(PicRequests() & 0x10, 0x10);  // IRQ 4 is masked at power-on, so the request waits
}

TEST_F(UartChipTest, TheDivisorLatchSharesOffsetsZeroAndOneAndSetsTheLineSpeed) {
    Out(ier, 0x05);
    SetSpeed(0x0180, 0x83);  // leaves the latch open
    EXPECT_EQ(In(rbr), 0x80);
    EXPECT_EQ(In(ier), 0x01);
    EXPECT_EQ(In(lcr), 0x83);
    EXPECT_EQ(line.speeds, (std::vector<std::int32_t>{9600}));  // not while the latch is open
    Out(lcr, 0x03);
    EXPECT_EQ(line.speeds, (std::vector<std::int32_t>{9600, 300}));
    EXPECT_EQ(In(ier), 0x05);
    EXPECT_TRUE(line.sent.empty());
    SetSpeed(0x0003, 0x03);
    EXPECT_EQ(line.speeds.back(), 38400);
}

TEST_F(UartChipTest, OnTheRealClockAProgramThatOnlyPollsThePortsStillSeesTheLineMove) {
    // There the bus steps the machine only every so many accesses; the line still moves.
    UseRealClock();
    Out(mcr, 0x01);
    line.Deliver("q");
    for (int polls = 0; polls < 10'000'000 && (In(lsr) & 0x01) == 0; ++polls) {
    }
    EXPECT_EQ(In(lsr) & 0x01, 0x01);
    EXPECT_EQ(In(rbr), 'q');
}

TEST_F(UartChipTest, BytesArriveOnlyWithDtrAndNoFasterThanTheLineSpeed) {
    SetSpeed(12, 0x03);  // 9600 bps, 8N1: about 1042 us a character
    line.Deliver("xyz");
    IdleUntil([] { return false; }, 5);
    EXPECT_EQ(In(lsr) & 0x01, 0x00);  // DTR down: the modem holds its data
    EXPECT_EQ(line.incoming.size(), 3u);

    Out(mcr, 0x01);
    EXPECT_EQ(In(rbr), 'x');
    EXPECT_EQ(In(rbr), 'y');  // bytes the line had time to bring while the program was away
    In(rbr);

    // Past the short backlog, 40 characters take the line's time; each waits for the one before.
    constexpr int count = 40;
    constexpr std::uint64_t characterUs = 1042;
    line.Deliver(std::string(count, 'w'));
    const std::uint64_t startUs = MonotonicUs();
    std::string received;
    for (int step = 0; step < 1000 && received.size() < count; ++step) {
        if (In(lsr) & 0x01)
            received.push_back(static_cast<char>(In(rbr)));
        else
            MachineIdle();
    }
    EXPECT_EQ(received, std::string(count, 'w'));
    EXPECT_GE(MonotonicUs() - startUs, (count - 17) * characterUs);
    EXPECT_LE(MonotonicUs() - startUs, count * characterUs + 2000);
}

TEST_F(UartChipTest, AfterAQuietSpellOnlyAShortBurstArrivesAtOnce) {
    SetSpeed(1, 0x03);
    Out(mcr, 0x01);
    IdleUntil([] { return false; }, 100);
    line.Deliver(std::string(100, 'q'));
    MachinePump();
    int taken = 0;
    while ((In(lsr) & 0x01) != 0 && taken < 100) {
        In(rbr);
        ++taken;
    }
    EXPECT_GT(taken, 1);
    EXPECT_LE(taken, 17);
    EXPECT_EQ(line.incoming.size(), 100u - taken);  // the rest waits on the far side, not lost
}

// A far side with a change count, which the chip trusts: it asks the lines again only when the
// count moved.
struct CountedLine {
    bool carrier = true;
    std::uint64_t changes = 7;
} counted;
constexpr ComLineService countedLine{
    .open = [](int) { return ComLineOpening::up; },
    .problem = [](int) { return std::string{}; },
    .close = [](int) {},
    .hangUp = [](int) {},
    .carrier = [](int) { return counted.carrier; },
    .received = [](int) { return std::size_t{0}; },
    .readByte = [](int, std::uint8_t&) { return false; },
    .room = [](int) { return std::size_t{1}; },
    .outputEmpty = [](int) { return true; },
    .writeByte = [](int, std::uint8_t) { return true; },
    .purgeOutput = [](int) {},
    .setSpeed = [](int, long) {},
    .state = [](int) { return ComLineState{.carrier = counted.carrier, .room = true}; },
    .changes = [](int) -> const std::uint64_t* { return &counted.changes; },
    .output = [](int) -> ComLineOutput* { return nullptr; },
};

TEST_F(UartChipTest, ANewFarSideIsAskedForItsLinesThoughTheOldOnesCountStandsStill) {
    counted = {};
    ConnectUartFarSide(1, &countedLine);
    Out(mcr, 0x01);  // DTR: the line opens and its count is trusted from the next sample
    EXPECT_EQ(In(msr) & 0xF0, 0x90);
    EXPECT_EQ(In(msr) & 0xF0, 0x90);
    line.carrier = false;
    ConnectUartFarSide(1, &line);
    EXPECT_EQ(In(msr) & 0xF0, 0x10);
}
}  // namespace
