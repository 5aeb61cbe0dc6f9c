// The trace switch: what a small exchange of each driver shows, silence when it is off, a word it
// does not know, a trace file that is not one, and a trace that cannot be written.
#include "platform/dos/trace.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "comm/comm_front.h"
#include "comm/uart_driver.h"
#include "platform/dos/clock.h"
#include "platform/dos/host_notes.h"
#include "platform/dos/host_seams.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/ports.h"
#include "platform/dos/standard_error.h"
#include "platform/host/host_line.h"
#include "platform/pc/com_lines.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/uart8250.h"
#include "support/line_test.h"
#include "support/port_trace.h"
#include "support/scripted_line.h"

namespace {
constexpr std::uint8_t irq4Vector = 0x0C;

void BiosHandler() {}

std::string standardError;

struct TraceTest : LineTest {
    ScriptedLine uartLine;

    void SetUp() override {
        LineTest::SetUp();
        standardError.clear();
        ConnectStandardErrorSink([](std::string_view line) { standardError += std::string(line) + "\n"; });
        ConnectUartFarSide(1, &uartLine);
        UartSetPortTable(defaultPortBase, defaultPortIrq);
        SetInterruptVector(irq4Vector, &BiosHandler);
    }
    void TearDown() override {
        StopTrace();
        ::unsetenv("TOLVANE_TRACE");
        ::unsetenv("TOLVANE_TRACE_FILE");
        LineTest::TearDown();
    }
    static std::string TracePath() { return TestDirectory() + "/trace.txt"; }
    // The switch as the sysop sets it, the trace in the test's own file.
    static void TurnOn(const char* words) {
        ::setenv("TOLVANE_TRACE", words, 1);
        ::setenv("TOLVANE_TRACE_FILE", TracePath().c_str(), 1);
        StartTrace();
    }
    // The trace's lines without their times, once everything waiting is written.
    static std::vector<std::string> Events() { return TraceEvents(TracePath()); }
    static void SendOneByteOnTheUart() {
        ASSERT_TRUE(UartOpen(1, 2048, 2048));
        UartSetLine(1, 115200, 8, 'N', 1);
        UartWriteChar(1, 'A');
    }
};

// Events that begin so appear in this order (others between them).
::testing::AssertionResult InOrder(const std::vector<std::string>& events, const std::vector<std::string>& expected) {
    std::size_t next = 0;
    for (const std::string& event : events)
        if (next < expected.size() && event.starts_with(expected[next])) ++next;
    if (next == expected.size()) return ::testing::AssertionSuccess();
    std::string shown;
    for (const std::string& event : events) shown += "\n  " + event;
    return ::testing::AssertionFailure() << "missing \"" << expected[next] << "\" in order, among:" << shown;
}

TEST_F(TraceTest, TheUartDriverSendingOneByteShowsItsWriteTheInterruptAndItsEnd) {
    TurnOn("ports,irq");
    SendOneByteOnTheUart();
    EXPECT_EQ(uartLine.sent, "A");
    // The routine finds the transmitter empty, writes the byte and ends the interrupt.
    EXPECT_TRUE(InOrder(Events(), {"irq 4 raised", "irq vector 0C delivered", "port in 03FA 02", "port out 03F8 41",
                                   "irq 4 eoi", "port out 0020 20"}));
}

TEST_F(TraceTest, OnTheRealClockEveryAccessIsTracedFromTheStart) {
    // There the bus ends most accesses without a look at the machine; traced, none of them. A
    // request raised just before (the next access then ends out of line to deliver it) changes
    // nothing.
    UseRealClock();
    for (const bool requestRaised : {false, true}) {
        StopTrace();
        std::filesystem::remove(TracePath());
        for (int i = 0; i < 3; ++i) inb(0x0300);  // untraced, mid-way through the bus's countdown
        if (requestRaised) SetIrqLine(5, 0x1, true);  // masked: it stays latched
        TurnOn("ports");
        for (std::uint8_t value = 1; value <= 20; ++value) outb(0x0300, value);
        std::vector<std::string> expected;
        for (int value = 1; value <= 20; ++value) {
            char line[32];
            std::snprintf(line, sizeof line, "port out 0300 %02X", value);
            expected.emplace_back(line);
        }
        EXPECT_EQ(Events(), expected) << (requestRaised ? "with a request raised" : "");
    }
}

TEST_F(TraceTest, AFossilLineShowsItsOpeningItsBytesAndWhyItsCarrierWasLost) {
    const int caller = CallerPair(1);
    TurnOn("lines");
    RegisterRecord init;
    init.setAh(0x04);
    CallInterrupt(0x14, init);
    ASSERT_EQ(init.ax, 0x1954);
    RegisterRecord send;
    send.setAh(0x01);
    send.setAl('x');
    CallInterrupt(0x14, send);
    WriteAll(caller, "hi");
    ::shutdown(caller, SHUT_WR);
    IdleUntil([] { return false; }, 5);

    const std::string opened = "line COM1 opens fd:" + std::to_string(DoorEnd());
    EXPECT_TRUE(InOrder(Events(), {opened, "line COM1 up", "line COM1 in 0 out 1", "line COM1 in 2 out 0",
                                   "line COM1 carrier lost: end of input"}));
}

TEST_F(TraceTest, APeerThatTakesNothingShowsAsAStallAndThenAsCarrierLoss) {
    CallerPair(1);
    SetSendBuffer(DoorEnd(), 4096);
    TurnOn("lines");
    ASSERT_TRUE(OpenComLine(1));
    while (ComLines().room(1) > 0) ComLines().writeByte(1, 'a');
    for (std::uint64_t ms = 0; ms <= hostLineStallMs && ComLines().carrier(1); ++ms) {
        AdvanceVirtualUs(1000);
        MachinePump();
    }
    EXPECT_TRUE(InOrder(Events(), {"line COM1 up", "line COM1 stalls: the peer takes nothing, ",
                                   "line COM1 carrier lost: the peer took nothing for the stall limit"}));
}

// Two cards sharing a line: it moves when the first raises it and when the last lowers it.
TEST_F(TraceTest, ASharedLineMovesAtItsFirstRaiseAndItsLastLowering) {
    TurnOn("irq");
    constexpr std::uint32_t card = 0x1, otherCard = 0x2;
    SetIrqLine(5, card, true);
    SetIrqLine(5, otherCard, true);
    SetIrqLine(5, card, false);
    SetIrqLine(5, card, false);  // lowered already
    SetIrqLine(5, card, true);
    SetIrqLine(5, otherCard, false);
    SetIrqLine(5, card, false);
    EXPECT_EQ(Events(), (std::vector<std::string>{"irq 5 raised", "irq 5 lowered"}));
}

// A card jumpered onto the cascade line or beyond the two controllers drives nothing: its line
// never moves, traced or not, and no request is latched anywhere.
TEST_F(TraceTest, ACardOnNoLineMovesNothing) {
    TurnOn("irq");
    outb(0x21, 0x00);  // every line open, so that a stray request would be delivered
    outb(0xA1, 0x00);
    for (const std::uint8_t irq : {std::uint8_t{2}, std::uint8_t{16}, std::uint8_t{200}})
        for (const std::uint32_t card : {0x1u, 0x2u})
            for (const bool high : {true, false, true, false}) SetIrqLine(irq, card, high);
    MachinePump();
    outb(0x20, 0x0A);  // OCW3: read the request registers
    outb(0xA0, 0x0A);
    EXPECT_EQ(inb(0x20), 0);
    EXPECT_EQ(inb(0xA0), 0);
    EXPECT_EQ(Events(), std::vector<std::string>{});
}

// Reading the register that clears the chip's only condition lowers its line at that access, before
// the access is done (and traced), not at a later step of the machine.
TEST_F(TraceTest, TheChipLowersItsLineAtTheReadThatClearsItsCondition) {
    constexpr std::uint16_t ier = 0x3F9, iir = 0x3FA, mcr = 0x3FC, lsr = 0x3FD, msr = 0x3FE;
    const struct {
        const char* name;
        std::uint8_t enable;
        void (*raise)(ScriptedLine& line);
        std::uint16_t clearedByReading;
    } cases[] = {
        {"line status: an overrun", 0x04,
         [](ScriptedLine& line) {
             line.Deliver("ab");
             IdleUntil([&] { return line.incoming.empty(); });
         },
         lsr},
        {"transmitter empty", 0x02, [](ScriptedLine&) {}, iir},
        {"modem status: the carrier dropped", 0x08,
         [](ScriptedLine& line) {
             line.carrier = false;
             MachinePump();
         },
         msr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(TracePath());
        TurnOn("ports,irq");
        outb(ier, 0x00);
        outb(mcr, 0x09);  // DTR, OUT2
        outb(ier, c.enable);
        c.raise(uartLine);
        char read[32];
        std::snprintf(read, sizeof read, "port in %04X", c.clearedByReading);
        inb(c.clearedByReading);
        EXPECT_TRUE(InOrder(Events(), {"irq 4 raised", "irq 4 lowered", read}));
    }
}

TEST_F(TraceTest, OffNothingIsTracedAndNoFileAppears) {
    ::setenv("TOLVANE_TRACE_FILE", TracePath().c_str(), 1);
    StartTrace();
    for (TraceKind kind : {TraceKind::Port, TraceKind::Irq, TraceKind::Line}) EXPECT_FALSE(Tracing(kind));
    SendOneByteOnTheUart();
    StopTrace();
    struct stat info {};
    EXPECT_NE(::stat(TracePath().c_str(), &info), 0) << "a trace file was made";
    EXPECT_EQ(standardError, "");
}

TEST_F(TraceTest, AWordItDoesNotKnowIsRefusedOnceAndTheOthersStillCount) {
    TurnOn("irq,bogus,ports,Lines,,");
    EXPECT_EQ(standardError,
              "TOLVANE_TRACE: \"bogus\" is not a trace word (ports, irq, lines, all); it is left out\n");
    EXPECT_TRUE(Tracing(TraceKind::Irq));
    EXPECT_TRUE(Tracing(TraceKind::Port));
    EXPECT_FALSE(Tracing(TraceKind::Line));

    StopTrace();
    TurnOn("all");
    for (TraceKind kind : {TraceKind::Port, TraceKind::Irq, TraceKind::Line}) EXPECT_TRUE(Tracing(kind));
}

TEST_F(TraceTest, ATraceFileThatIsNotARegularFileIsRefusedAndNothingIsTraced) {
    const std::string fifo = TestDirectory() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = Keep(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));  // so that opening it to write works
    ASSERT_GE(reader, 0);
    // A link is not followed either, even to a regular file: a root door would append to any file.
    const std::string link = TestDirectory() + "/link", target = TestDirectory() + "/target";
    WriteTestFile("target", "");
    std::filesystem::create_symlink(target, link);
    for (const std::string& name : {TestDirectory(), fifo, std::string("/dev/null"), link}) {
        standardError.clear();
        ::setenv("TOLVANE_TRACE", "all", 1);
        ::setenv("TOLVANE_TRACE_FILE", name.c_str(), 1);
        StartTrace();
        EXPECT_FALSE(Tracing(TraceKind::Port)) << name;
        EXPECT_NE(standardError.find("TOLVANE_TRACE_FILE: " + name + " cannot be written"), std::string::npos)
            << standardError;
    }
    EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

// At the sysop's own terminal standard error is the screen the door draws on: without a trace
// file the trace has nowhere to go, and the log says so once instead of dropping it unseen.
TEST_F(TraceTest, WithNoFileAndStandardErrorLeadingNowhereTheLogSaysWhereToSendIt) {
    static std::string notes;
    notes.clear();
    ConnectHostNotes([](std::string_view note) { notes += std::string(note) + "\n"; });
    ConnectStandardErrorPlaceCheck([] { return false; });
    ::setenv("TOLVANE_TRACE", "ports", 1);
    StartTrace();
    EXPECT_FALSE(Tracing(TraceKind::Port));
    EXPECT_EQ(notes, "TOLVANE_TRACE: standard error is the caller's line or the sysop's screen, so nothing is "
                     "traced; name a file in TOLVANE_TRACE_FILE\n");

    // A trace file still works there.
    notes.clear();
    TurnOn("ports");
    EXPECT_TRUE(Tracing(TraceKind::Port));
    EXPECT_EQ(notes, "");
    ConnectHostNotes(nullptr);
}

// Standard error that takes nothing for a while: the lines are dropped, the program goes on, and
// the first batch that goes again says how many were lost.
TEST_F(TraceTest, LinesThatCannotBeWrittenAreDroppedWithOneNote) {
    static bool full;
    static std::string written;
    full = true;
    written.clear();
    ConnectStandardErrorTryWriter([](std::string_view lines) {
        if (!full) written += lines;
        return !full;
    });
    ::setenv("TOLVANE_TRACE", "ports", 1);
    StartTrace();
    for (int i = 0; i < 300; ++i) outb(0x2F8, 0x55);  // no card there: the floating bus
    AdvanceVirtualUs(200'000);
    outb(0x2F8, 0x66);  // a batch is due
    EXPECT_EQ(written, "");
    full = false;
    outb(0x2F8, 0x77);
    StopTrace();
    EXPECT_EQ(written, "200 trace 301 lines lost: the trace could not be written\n200 port out 02F8 77\n");
}
}  // namespace
