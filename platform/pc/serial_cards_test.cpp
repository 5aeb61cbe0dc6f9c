/*
 * Checks the jumper options first as plain parsing, then through the emulated ports and the serial
 * driver. The tests that move a card set its line before they reset the machine, because a card
 * takes its jumpers from the setting at boot. One test plays the caller at the far end of a
 * socket, from connection to hang-up.
 */
#include "platform/pc/serial_cards.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>

#include "comm/comm_front.h"
#include "comm/uart_driver.h"
#include "platform/host/host_line_setting.h"
#include "platform/dos/ports.h"
#include "platform/pc/io_bus.h"
#include "platform/dos/text_screen.h"
#include "support/line_test.h"
#include "support/scripted_line.h"

namespace {
// Writing 0x0A selects the master controller's request register for the next read; bit n is line
// n.
std::uint8_t PicRequests() {
    outb(0x20, 0x0A);
    return inb(0x20);
}

// Looks at one row at a time, so a text that wraps onto the next row is not found.
bool ScreenShows(const std::string& text) {
    for (int row = 1; row <= screenLines; ++row)
        if (ScreenRowText(row).find(text) != std::string::npos) return true;
    return false;
}

TEST(SerialCardJumpers, OptionsOfTheComValueMoveTheCardAndLeaveTheLineAlone) {
    struct Row {
        const char* value;
        std::uint16_t base;
        std::uint8_t irq;
        const char* line;
    };
    // Read as COM2, so 0x2F8 and IRQ 3 are what a rejected jumper falls back to. FFFC fits in 16
    // bits but is above 0xFFF8, the last base with room for eight ports.
    constexpr Row rows[] = {
        {nullptr, 0x2F8, 3, ""},
        {"listen:2323", 0x2F8, 3, "listen:2323"},
        {"listen:2323,telnet,io=2E8,irq=5", 0x2E8, 5, "listen:2323,telnet"},
        {"fd:3,IRQ=10,Io=3e0", 0x3E0, 10, "fd:3"},
        {"io=2E0,/dev/ttyS1", 0x2E0, 3, "/dev/ttyS1"},
        {"stdio,io=zz,irq=2", 0x2F8, 3, "stdio"},  // unreadable address; IRQ 2 is the cascade
        {"stdio,io=FFFC,irq=16", 0x2F8, 3, "stdio"},
        {"stdio,io=,irq=", 0x2F8, 3, "stdio"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value != nullptr ? row.value : "(unset)");
        const CardJumpers jumpers = ReadCardJumpers(2, row.value);
        EXPECT_EQ(jumpers.base, row.base);
        EXPECT_EQ(jumpers.irq, row.irq);
        EXPECT_EQ(WithoutCardJumpers(row.value != nullptr ? row.value : ""), row.line);
    }
    // The host line's parser gets the value with the jumpers still in it and must pass over them.
    HostLineSetting setting;
    std::string error;
    ASSERT_TRUE(ParseHostLineSetting("listen:2323,telnet,io=2E8,irq=5", setting, error)) << error;
    EXPECT_EQ(setting.kind, HostLineKind::Listen);
    EXPECT_EQ(setting.port, 2323);
    EXPECT_TRUE(setting.telnet);
}

struct SerialCardTest : LineTest {};

TEST_F(SerialCardTest, AJumperedCardAnswersAtItsAddressAndNothingAnswersAtTheStandardOne) {
    SetLine(2, "listen:2323,io=2E0,irq=5");
    ResetEverything();
    outb(0x2E0 + 7, 0x5A);  // scratch register
    EXPECT_EQ(inb(0x2E0 + 7), 0x5A);
    // Line status: an idle chip here would read 0x60, so 0xFF shows that no card answers.
    EXPECT_EQ(inb(0x2F8 + 5), 0xFF);
    outb(0x2E0 + 1, 0x02);  // transmitter interrupt, raised at once
    // The interrupt line rises only at this write, since the chip drives nothing while OUT2 is
    // off. DTR stays down, so the host line is not opened.
    outb(0x2E0 + 4, 0x08);  // OUT2
    EXPECT_EQ(PicRequests() & 0x20, 0x20);
}

TEST_F(SerialCardTest, TheDriverTalksToACallerOnTheHostLineOfAJumperedCard) {
    const int caller = CallerPair(1, ",irq=5");
    ResetEverything();
    // The driver has its own table: COM1's entry must be the IRQ 5 the card is jumpered to.
    SetPortTable(defaultPortBase, {5, 3, 4, 3});
    ASSERT_TRUE(UartOpen(1, 2048, 2048));  // DTR up: the line opens
    UartSetLine(1, 19200, 8, 'N', 1);
    EXPECT_TRUE(UartCarrier(1));
    EXPECT_FALSE(UartMustWait(1));

    for (char c : std::string("hello")) UartWriteChar(1, static_cast<std::uint8_t>(c));
    UartDrain(1);
    std::string received;
    IdleUntil([&] { return (received += ReadWaiting(caller)).size() >= 5; }, 1000);
    EXPECT_EQ(received, "hello");

    WriteAll(caller, "hi");
    // 2046 is the 2048-byte receive buffer less the two bytes of "hi".
    ASSERT_TRUE(IdleUntil([] { return UartReceiveFree(1) == 2046; }, 1000));
    EXPECT_EQ(UartReadChar(1), 'h');
    EXPECT_EQ(UartReadChar(1), 'i');

    shutdown(caller, SHUT_RDWR);  // the caller hangs up
    EXPECT_TRUE(IdleUntil([] { return !UartCarrier(1); }, 1000));
    UartClose(1);
}

TEST_F(SerialCardTest, RaisingDtrOnAPortWithoutALineTellsTheSysopWhichVariableToSet) {
    SetPortTable(defaultPortBase, defaultPortIrq);
    // Opening succeeds without a line because the chip itself is there; only the carrier is
    // missing.
    ASSERT_TRUE(UartOpen(2, 2048, 2048));
    EXPECT_TRUE(ScreenShows("COM2 has no line: set TOLVANE_COM2"));
    EXPECT_FALSE(UartCarrier(2));
    UartClose(2);
}
}  // namespace
