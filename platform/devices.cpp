#include "platform/devices.h"

#include "platform/io_ports.h"
#include "platform/pic8259.h"
#include "platform/serial_cards.h"

void BootDevices() {
    BootInterruptControllers();
    BootSerialCards();
}

void ShutdownDevices() {
    ShutdownSerialCards();
    ShutdownInterruptControllers();
    ResetIoPorts();
}
