#include "dropfiles/drop_file.h"
#include "dropfiles/readers.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"

void ReadSfdoorsDat() {
    StandardWriteLine("Opening \"SFDOORS.DAT\".");
    TextFile file;
    OpenDropFile(file, "SFDOORS.DAT", "Cannot load SFDOORS.DAT");

    SkipTextLines(file, 1);
    SplitName(ToUpper(ReadTextLine(file, "userFirstName userLastName")), door.userFirstName, door.userLastName);
    SkipTextLines(file, 2);
    door.baudRate = TextToNumber(ReadTextLine(file, "baudRate localMode"));
    door.comPort = static_cast<std::uint8_t>(TextToNumber(ReadTextLine(file, "comPort localMode")));
    // Needs both values read first; either one being 0 means local.
    door.localMode = door.baudRate == 0 || door.comPort == 0;
    door.minutesAllowed = static_cast<std::int16_t>(TextToNumber(ReadTextLine(file, "minutesAllowed")));
    SkipTextLines(file, 2);
    door.graphicsMode = ToUpper(ReadTextLine(file, "graphicsMode")) == "TRUE" ? graphicsAnsiColour : graphicsPlainText;
    door.securityLevel = static_cast<std::uint16_t>(TextToNumber(ReadTextLine(file, "securityLevel")));
    CloseTextFile(file);
}
