/*
 * Fills the global door state from CALLINFO.BBS in one pass. Position alone gives a line its
 * meaning, so every read and skip must keep its place.
 */
#include "dropfiles/drop_file.h"
#include "dropfiles/readers.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"

void ReadCallinfoBbs() {
    StandardWriteLine("Opening file \"Callinfo.bbs\".");
    TextFile file;
    OpenDropFile(file, "callinfo.bbs", "Error in opening \"Callinfo.bbs\"");

    SplitName(ReadTextLine(file, "userFirstName userLastName"), door.userFirstName, door.userLastName);
    SkipTextLines(file, 2);
    door.securityLevel = static_cast<std::uint16_t>(TextToNumber(ReadTextLine(file, "securityLevel")));
    door.minutesAllowed = static_cast<std::int16_t>(TextToNumber(ReadTextLine(file, "minutesAllowed")));

    // The whole line must match, in any case: "Color" counts, while "COLOR " with a blank gives
    // plain text.
    const bool colour = ToUpper(ReadTextLine(file, "graphicsMode userAnsi")) == "COLOR";
    door.graphicsMode = colour ? graphicsAnsiColour : graphicsPlainText;
    door.userAnsi = colour;

    SkipTextLines(file, 21);
    // Anything but REMOTE means local, a missing line included.
    door.localMode = ToUpper(ReadTextLine(file, "localMode")) != "REMOTE";
    // Only the digit of "COM1" counts; a line too short to hold it gives port 0, as a missing line does.
    door.comPort = static_cast<std::uint8_t>(TextToNumber(CharacterAt(ReadTextLine(file, "comPort"), 4)));
    SkipTextLines(file, 1);
    door.baudRate = static_cast<std::uint16_t>(TextToNumber(ReadTextLine(file, "baudRate")));
    CloseTextFile(file);
}
