#include "platform/devices.h"

void BootDevices() {}
void ShutdownDevices() {}
