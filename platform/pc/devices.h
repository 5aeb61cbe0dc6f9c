#pragma once
// The machine's peripheral cards: each device module boots here at power-on and shuts down with
// the machine (serial cards, the resident FOSSIL driver over the host lines).
void BootDevices();
void ShutdownDevices();
