/*
 * Holds the shared door record and resets it, rereading text mode and exit procedure.
 */
#include "runtime/door_state.h"

#include "platform/dos/text_screen.h"

DoorState door;

void ResetDoorState() {
    door = DoorState{};
    door.doorName = buildDoorName;
    door.savedTextMode = static_cast<std::uint16_t>(currentTextMode());
    door.savedExitProc = GetExitProc();
}
