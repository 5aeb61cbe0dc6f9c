#include "platform/pc/pic8259.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/ports.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/machine.h"
#include "support/door_test.h"

namespace {
constexpr std::uint16_t masterCommand = 0x20, masterMask = 0x21, slaveCommand = 0xA0, slaveMask = 0xA1;
constexpr std::uint8_t nonSpecificEoi = 0x20, readIrr = 0x0A, readIsr = 0x0B;
constexpr std::uint32_t card = 0x1, otherCard = 0x2;

std::vector<int> delivered;
bool endOfInterrupt = true;

// The vector is a template argument because a handler is called without arguments. A vector from
// 70h up came through both controllers, so both need an end of interrupt; a lower one concerns the
// master alone.
template <int Vector>
void Record() {
    delivered.push_back(Vector);
    if (!endOfInterrupt) return;
    if (Vector >= 0x70) outb(slaveCommand, nonSpecificEoi);
    outb(masterCommand, nonSpecificEoi);
}

// A read of the command port returns the register last selected there, so the selection is written
// before each read.
std::uint8_t ReadRegister(std::uint16_t command, std::uint8_t select) {
    outb(command, select);
    return inb(command);
}

struct PicTest : DoorTest {
    void SetUp() override {
        DoorTest::SetUp();
        delivered.clear();
        endOfInterrupt = true;
        SetInterruptVector(0x0B, &Record<0x0B>);
        SetInterruptVector(0x0C, &Record<0x0C>);
        SetInterruptVector(0x0D, &Record<0x0D>);
        SetInterruptVector(0x72, &Record<0x72>);
        SetInterruptVector(0x53, &Record<0x53>);
    }
    static void Pulse(std::uint8_t irq) {
        SetIrqLine(irq, card, true);
        SetIrqLine(irq, card, false);
    }
};

TEST_F(PicTest, MasksStartAsTheBiosLeftThemAndReadBackWhatWasWritten) {
    EXPECT_EQ(inb(masterMask), 0xB8);
    EXPECT_EQ(inb(slaveMask), 0xFF);
    // The two values differ in every bit, so a write that reached the wrong controller would show.
    outb(masterMask, 0x5A);
    outb(slaveMask, 0xA5);
    EXPECT_EQ(inb(masterMask), 0x5A);
    EXPECT_EQ(inb(slaveMask), 0xA5);
}

TEST_F(PicTest, AMaskedRequestWaitsInIrrUntilUnmaskedAndTheFlagAllowsIt) {
    Pulse(4);
    EXPECT_EQ(ReadRegister(masterCommand, readIrr) & 0x10, 0x10);
    EXPECT_TRUE(delivered.empty());
    // With the processor's interrupt flag off, unmasking alone must not deliver. The latched
    // request waits for EnableInterrupts, although its line has already fallen.
    DisableInterrupts();
    outb(masterMask, 0xA8);  // line 4 unmasked
    EXPECT_TRUE(delivered.empty());
    EnableInterrupts();
    EXPECT_EQ(delivered, (std::vector<int>{0x0C}));
    EXPECT_EQ(ReadRegister(masterCommand, readIrr) & 0x10, 0);
    EXPECT_EQ(ReadRegister(masterCommand, readIsr), 0);
}

TEST_F(PicTest, FixedPriorityAndInServiceBlockingUntilEndOfInterrupt) {
    DisableInterrupts();
    outb(masterMask, 0x80);
    // Raised out of priority order, so that the order in delivered cannot stem from the order of
    // arrival.
    Pulse(5);
    Pulse(3);
    Pulse(4);
    endOfInterrupt = false;
    EnableInterrupts();
    // Line 3 is served first; 4 and 5 wait behind it.
    EXPECT_EQ(delivered, (std::vector<int>{0x0B}));
    EXPECT_EQ(ReadRegister(masterCommand, readIsr), 0x08);
    outb(masterCommand, nonSpecificEoi);
    EXPECT_EQ(delivered, (std::vector<int>{0x0B, 0x0C}));
    EXPECT_EQ(ReadRegister(masterCommand, readIsr), 0x10);
    // A higher line than the one in service still gets through.
    Pulse(3);
    MachinePump();
    EXPECT_EQ(delivered, (std::vector<int>{0x0B, 0x0C, 0x0B}));
    EXPECT_EQ(ReadRegister(masterCommand, readIsr), 0x18);
    outb(masterCommand, nonSpecificEoi);  // ends 3, the highest in service
    EXPECT_EQ(ReadRegister(masterCommand, readIsr), 0x10);
    endOfInterrupt = true;
    outb(masterCommand, nonSpecificEoi);
    EXPECT_EQ(delivered, (std::vector<int>{0x0B, 0x0C, 0x0B, 0x0D}));
    EXPECT_EQ(ReadRegister(masterCommand, readIsr), 0);
}

// The handler ends its interrupt here, so a missing second delivery comes from the missing edge
// and not from a request still in service.
TEST_F(PicTest, ALineHeldHighRequestsOnceAndSharedLinesNeedAFreshEdge) {
    outb(masterMask, 0xA8);
    SetIrqLine(4, card, true);
    MachinePump();
    EXPECT_EQ(delivered.size(), 1u);
    SetIrqLine(4, otherCard, true);  // the line was already high
    MachinePump();
    EXPECT_EQ(delivered.size(), 1u);
    SetIrqLine(4, card, false);
    SetIrqLine(4, card, true);  // the other card held it high all along
    MachinePump();
    EXPECT_EQ(delivered.size(), 1u);
    // The line falls only when both cards have let go; the next rise is then a fresh edge.
    SetIrqLine(4, card, false);
    SetIrqLine(4, otherCard, false);
    SetIrqLine(4, otherCard, true);
    MachinePump();
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(PicTest, TheSlaveReachesTheProcessorThroughMasterLineTwo) {
    outb(masterMask, 0xBC);  // master line 2 masked
    outb(slaveMask, 0xFB);   // slave line 2 (IRQ 10) unmasked
    Pulse(10);
    EXPECT_TRUE(delivered.empty());
    outb(masterMask, 0xB8);
    EXPECT_EQ(delivered, (std::vector<int>{0x72}));

    endOfInterrupt = false;
    Pulse(10);
    EXPECT_EQ(ReadRegister(masterCommand, readIsr), 0x04);
    EXPECT_EQ(ReadRegister(slaveCommand, readIsr), 0x04);
    outb(slaveCommand, nonSpecificEoi);
    outb(masterCommand, nonSpecificEoi);
    EXPECT_EQ(ReadRegister(masterCommand, readIsr), 0);
    EXPECT_EQ(ReadRegister(slaveCommand, readIsr), 0);
}

TEST_F(PicTest, OnTheRealClockTooTheAccessThatLetsARequestThroughDeliversIt) {
    // There the bus steps the machine only every so many accesses; a request gets in at once.
    UseRealClock();
    for (std::size_t round = 1; round <= 3; ++round) {
        Pulse(4);  // masked at power-on
        outb(masterMask, 0xA8);
        EXPECT_EQ(delivered.size(), round);
        outb(masterMask, 0xB8);
    }
}

// A routine that raises its line anew every time: a delivery stops after so many entries, and the
// next access takes up the rest at once.
int entries = 0;
void RaiseAgain() {
    ++entries;
    SetIrqLine(4, card, false);
    SetIrqLine(4, card, true);
    outb(masterCommand, nonSpecificEoi);
}

TEST_F(PicTest, OnTheRealClockADeliveryCutShortGoesOnAtTheNextAccess) {
    UseRealClock();
    entries = 0;
    SetInterruptVector(0x0C, &RaiseAgain);
    outb(masterMask, 0xA8);
    SetIrqLine(4, card, true);
    MachinePump();
    const int firstDelivery = entries;
    ASSERT_GT(firstDelivery, 0);
    inb(0x0300);
    EXPECT_EQ(entries, 2 * firstDelivery);
    outb(masterMask, 0xB8);
    SetIrqLine(4, card, false);
}

TEST_F(PicTest, OnTheRealClockTheProgramsNextStepDeliversARequest) {
    // A key poll between two screen bytes is such a step; it looks at the clock only now and then.
    UseRealClock();
    outb(masterMask, 0xA8);
    MachinePump();  // the countdown starts again from the real clock's interval
    Pulse(4);
    MachinePump();
    EXPECT_EQ(delivered, (std::vector<int>{0x0C}));
    outb(masterMask, 0xB8);
}

TEST_F(PicTest, InitialisationSetsANewVectorBaseAndClearsTheMask) {
    // A command write with bit 4 set starts the sequence: the next three writes to the mask port
    // are taken as ICW2 to ICW4, not as masks.
    outb(masterCommand, 0x11);  // ICW1: edge, cascade, ICW4 follows
    outb(masterMask, 0x50);     // ICW2: vectors 50h-57h
    outb(masterMask, 0x04);     // ICW3
    outb(masterMask, 0x01);     // ICW4: 8086 mode
    EXPECT_EQ(inb(masterMask), 0x00);
    Pulse(3);
    MachinePump();
    EXPECT_EQ(delivered, (std::vector<int>{0x53}));
}

TEST_F(PicTest, PortsNoCardDecodesReadTheFloatingBus) {
    EXPECT_EQ(inb(0x0300), 0xFF);
    outb(0x0300, 0x12);
    EXPECT_EQ(inb(0x0300), 0xFF);
}
}  // namespace
