#include "platform/devices.h"

#include "platform/fossil_driver.h"
#include "platform/io_ports.h"
#include "platform/pic8259.h"
#include "platform/serial_cards.h"

void BootDevices() {
    InstallFossilDriver();
    BootInterruptControllers();
    BootSerialCards();
}

// The cards first: their last bytes still reach the host lines that the FOSSIL driver closes.
void ShutdownDevices() {
    ShutdownSerialCards();
    ShutdownInterruptControllers();
    ShutdownFossilDriver();
    ResetIoPorts();
}
