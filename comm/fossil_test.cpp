// The FOSSIL interface and the front on the FOSSIL path, against a recording INT 14h.
#include <gtest/gtest.h>

#include <vector>

#include "comm/comm_front.h"
#include "comm/fossil.h"
#include "platform/dos/interrupts.h"
#include "support/door_test.h"

namespace {
struct Call {
    std::uint8_t function;
    std::uint8_t al;
    std::uint16_t bx;
    std::uint16_t dx;
};
std::vector<Call> calls;
std::uint16_t statusAnswer = 0;  // AX after function 03h
std::uint16_t initAnswer = 0;    // AX after function 04h
std::uint8_t receiveAnswer = 0;  // AL after function 02h

// Stands in for the resident driver. It logs the registers before an answer overwrites AX, so the
// tests see what the caller passed in.
void RecordingFossil(RegisterRecord& r) {
    calls.push_back({r.ah(), r.al(), r.bx, r.dx});
    if (r.ah() == 0x03) r.ax = statusAnswer;
    if (r.ah() == 0x04) r.ax = initAnswer;
    if (r.ah() == 0x02) r.ax = receiveAnswer;
}

// Puts the recorder on INT 14h and routes the front to the FOSSIL path. With the answers at zero a
// test starts with no data, no carrier and a failing initialisation, and sets only what it needs.
struct FossilInterfaceTest : DoorTest {
    void SetUp() override {
        DoorTest::SetUp();
        calls.clear();
        statusAnswer = initAnswer = receiveAnswer = 0;
        SetSoftwareInterrupt(0x14, &RecordingFossil);
        SelectFossil();
    }
};

TEST_F(FossilInterfaceTest, RateCodesCoverTheFossilRatesAndSetOthersAs19200) {
    struct Row {
        std::uint16_t rate;
        std::uint8_t al;
    };
    // 300 gives 0b010 << 5 | 0x03 = 0x43. The rates 600 and 14400 lie between known ones and still
    // give 0x03, so an unknown rate is not rounded to its neighbour.
    constexpr Row rows[] = {{300, 0x43},  {1200, 0x83}, {2400, 0xA3}, {4800, 0xC3}, {9600, 0xE3},
                            {19200, 0x03}, {600, 0x03},  {14400, 0x03}, {38400, 0x03}, {0, 0x03}};
    for (const Row& row : rows) {
        calls.clear();
        FossilSetSpeed(row.rate);
        ASSERT_EQ(calls.size(), 1u) << row.rate;
        EXPECT_EQ(calls[0].function, 0x00) << row.rate;
        EXPECT_EQ(calls[0].al, row.al) << row.rate;
    }
}

// Walks the front through a whole session on COM3 and checks the port number, the order of the
// functions and two of the AL values.
TEST_F(FossilInterfaceTest, EveryFunctionAddressesTheOpenedPortInDx) {
    initAnswer = 0x1954;
    // The data-ready bit is needed here: without it CommReceiveChar would stop after the status
    // call and 02h would be missing from the list below.
    statusAnswer = 0x0180;  // data ready, carrier
    CommOpen(3);
    CommSetSpeed(2400);
    CommSendChar('x');
    std::uint8_t ch = 0;
    CommReceiveChar(ch);
    CommCharWaiting();
    CommCarrier();
    CommFlushOutput();
    CommPurgeOutput();
    CommClose();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].function, 0x05);
    EXPECT_EQ(calls[0].dx, 0) << "the de-initialisation before the first open addresses port 0";
    std::vector<std::uint8_t> functions;
    // Starts at 1 because the first call still carries the old port; from then on DX is 3 - 1 = 2.
    for (std::size_t i = 1; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].dx, 2) << "call " << i;
        functions.push_back(calls[i].function);
    }
    // In order: open, speed, send, receive (status 03h, then 02h), character waiting, carrier,
    // flush, purge, close.
    EXPECT_EQ(functions, (std::vector<std::uint8_t>{0x04, 0x00, 0x01, 0x03, 0x02, 0x03, 0x03, 0x08, 0x09, 0x05}));
    // These indices count the leading de-initialisation, so call 2 is the speed and call 3 the
    // character sent.
    EXPECT_EQ(calls[2].al, 0xA3);
    EXPECT_EQ(calls[3].al, 'x');
}

TEST_F(FossilInterfaceTest, ReceiveAsksStatusFirstAndReadsOnlyWhenDataIsReady) {
    // A non-zero start value shows that a failed receive clears the character and does not just
    // leave it alone.
    std::uint8_t ch = 'q';
    statusAnswer = 0x6088;  // transmitter empty, carrier, no data
    receiveAnswer = 'z';
    EXPECT_FALSE(FossilReceiveChar(ch));
    EXPECT_EQ(ch, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, 0x03);

    calls.clear();
    // Differs from 0x6088 only in bit 0 of AH, the data-ready bit, so that bit alone decides
    // whether the second call is made.
    statusAnswer = 0x6188;
    EXPECT_TRUE(FossilReceiveChar(ch));
    EXPECT_EQ(ch, 'z');
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].function, 0x02);
}

TEST_F(FossilInterfaceTest, StatusBitsGiveDataWaitingAndCarrier) {
    // Each answer sets just one of the two tested bits: 0x0100 has bit 0 of AH, while 0x6088 has
    // bit 7 of AL and an even AH. Mixing up the two halves of AX would fail here.
    statusAnswer = 0x0100;
    EXPECT_TRUE(FossilCharWaiting());
    EXPECT_FALSE(FossilCarrier());
    statusAnswer = 0x6088;
    EXPECT_FALSE(FossilCharWaiting());
    EXPECT_TRUE(FossilCarrier());
}

TEST_F(FossilInterfaceTest, InitialisationNeedsTheSignature) {
    struct Row {
        std::uint16_t ax;
        bool ready;
    };
    // 0x0400 is what AX holds when nobody answers function 04h, 0x5419 is the signature with its
    // bytes swapped, and 0x1955 is off by one.
    constexpr Row rows[] = {{0x1954, true}, {0x0000, false}, {0x0400, false}, {0x5419, false}, {0x1955, false}};
    for (const Row& row : rows) {
        calls.clear();
        initAnswer = row.ax;
        EXPECT_EQ(FossilInit(), row.ready) << std::hex << row.ax;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].bx, 0);
    }
}

// A machine without a FOSSIL: INT 14h answers nothing, and the door finds no driver.
TEST_F(FossilInterfaceTest, WithoutADriverTheCallLeavesEveryRegisterAndInitialisationFails) {
    SetSoftwareInterrupt(0x14, nullptr);
    EXPECT_EQ(GetSoftwareInterrupt(0x14), nullptr) << "nothing installed reads as nothing";
    RegisterRecord r;
    // Distinct non-zero values, so a register that was cleared or overwritten would show.
    r.ax = 0x0341;
    r.bx = 0x1234;
    r.dx = 2;
    r.es = 0xB800;
    r.flags = 0x0202;
    CallInterrupt(0x14, r);
    EXPECT_EQ(r.ax, 0x0341);
    EXPECT_EQ(r.bx, 0x1234);
    EXPECT_EQ(r.dx, 2);
    EXPECT_EQ(r.es, 0xB800);
    EXPECT_EQ(r.flags, 0x0202);
    EXPECT_FALSE(FossilInit());
    // Also proves that the recorder was really removed, since neither call above reached it.
    EXPECT_TRUE(calls.empty());
}

TEST_F(FossilInterfaceTest, FrontCapsTheSpeedAt19200) {
    struct Row {
        std::int32_t rate;
        std::uint8_t al;
    };
    // Rates above the cap become 19200. 14400 and -1 pass the cap: the first is not in the rate
    // table, and -1 turns into 65535 as an unsigned 16-bit value, which is not there either, so
    // both fall back to 0x03.
    constexpr Row rows[] = {{38400, 0x03}, {115200, 0x03}, {14400, 0x03}, {9600, 0xE3}, {300, 0x43}, {-1, 0x03}};
    for (const Row& row : rows) {
        calls.clear();
        CommSetSpeed(row.rate);
        ASSERT_EQ(calls.size(), 1u) << row.rate;
        EXPECT_EQ(calls[0].al, row.al) << row.rate;
    }
}

// CommOpen de-initialises before it selects the new port, so the first call of an open carries the
// port of the one before.
TEST_F(FossilInterfaceTest, OpeningCom2FirstDeinitialisesPort0ThenInitialisesPort1) {
    initAnswer = 0x1954;
    CommOpen(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, 0x05);
    EXPECT_EQ(calls[0].dx, 0);
    EXPECT_EQ(calls[1].function, 0x04);
    EXPECT_EQ(calls[1].dx, 1);
    // The driver counts ports from 0 and the front from 1, so COM2 is 1 here and 2 below.
    EXPECT_EQ(CommFossilPort(), 1);
    EXPECT_EQ(CommActivePort(), 2);
    EXPECT_TRUE(CommLineReady());

    calls.clear();
    // A failed initialisation must also clear the ready flag left by the successful open above.
    initAnswer = 0;
    CommOpen(1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].dx, 1) << "a second open de-initialises the port of the first";
    EXPECT_EQ(calls[1].dx, 0);
    EXPECT_FALSE(CommLineReady());
}
}  // namespace
