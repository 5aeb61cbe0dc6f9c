#include "platform/pc/devices.h"

#include "platform/pc/com_lines.h"
#include "platform/pc/fossil_driver.h"
#include "platform/pc/io_bus.h"
#include "platform/pc/pic8259.h"
#include "platform/pc/serial_cards.h"

void BootDevices() {
    ResetIoPorts();
    BootFossilDriver();
    BootInterruptControllers();
    BootSerialCards();
}

// The cards first: their last bytes still reach the lines, which close last.
void ShutdownDevices() {
    ShutdownSerialCards();
    ShutdownInterruptControllers();
    ShutdownFossilDriver();
    ResetIoPorts();
    if (ComLinesConnected())
        for (int com = 1; com <= comPortCount; ++com) ComLines().close(com);
}
