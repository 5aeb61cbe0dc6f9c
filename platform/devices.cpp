#include "platform/devices.h"

#include "platform/fossil_driver.h"

void BootDevices() { InstallFossilDriver(); }
void ShutdownDevices() { ShutdownFossilDriver(); }
