#include "dropfiles/drop_file.h"
#include "dropfiles/readers.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"

void ReadDoorSys() {
    StandardWriteLine("Opening \"DOOR.SYS\".");
    TextFile file;
    OpenDropFile(file, "DOOR.SYS", "Cannot load DOOR.SYS");

    // "COM2:" loses "COM", then the character behind the digit; "COM10:" so becomes "1:", no number.
    ShortText<255> port = ReadTextLine(file, "comPort localMode");
    port.erase(0, 3);
    port.erase(1, 1);
    door.comPort = static_cast<std::uint8_t>(TextToNumber(port));
    door.localMode = door.comPort == 0;

    SkipTextLines(file, 2);
    TakeBoardNode(ReadTextLine(file, "nodeNumber"));
    door.baudRate = TextToNumber(ReadTextLine(file, "baudRate"));
    SkipTextLines(file, 4);
    SplitName(ToUpper(ReadTextLine(file, "userFirstName userLastName")), door.userFirstName, door.userLastName);
    SkipTextLines(file, 4);
    door.securityLevel = static_cast<std::uint16_t>(TextToNumber(ReadTextLine(file, "securityLevel")));
    SkipTextLines(file, 3);
    door.minutesAllowed = static_cast<std::int16_t>(TextToNumber(ReadTextLine(file, "minutesAllowed")));

    const ShortText<255> graphics = ReadTextLine(file, "graphicsMode");
    // The match is exact: "gr" or "GR " gives plain text.
    door.graphicsMode = graphics == "GR" ? graphicsAnsiColour : graphics == "RIP" ? graphicsRip : graphicsPlainText;
    CloseTextFile(file);
}
