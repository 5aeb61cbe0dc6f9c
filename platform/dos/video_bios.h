#pragma once
// The video BIOS (INT 10h) and the equipment list (INT 11h), answered as a VGA with a colour
// display and a 16-line font would.
void InstallVideoBios();
