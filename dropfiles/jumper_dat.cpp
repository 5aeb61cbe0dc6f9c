/*
 * Fills door from JUMPER.DAT by line position. The file has no field for local mode as such: a
 * port or a speed of 0 turns it on, which is why it is cleared first.
 */
#include "dropfiles/drop_file.h"
#include "dropfiles/readers.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"

void ReadJumperDat() {
    door.localMode = false;
    door.securityLevel = 0;
    StandardWriteLine("Opening JUMPER.DAT");
    TextFile file;
    OpenDropFile(file, "JUMPER.DAT", "Cannot open JUMPER.DAT");

    SkipTextLines(file, 4);
    door.userFirstName = ReadTextLine(file, "userFirstName");
    door.userLastName = ReadTextLine(file, "userLastName");
    SkipTextLines(file, 1);
    door.minutesAllowed = static_cast<std::int16_t>(TextToNumber(ReadTextLine(file, "minutesAllowed")));
    door.comPort = static_cast<std::uint8_t>(TextToNumber(ReadTextLine(file, "comPort localMode")));
    // Tested after the cast to 8 bits, so a port of 256 is 0 here and counts as local.
    if (door.comPort == 0) door.localMode = true;
    door.baudRate = TextToNumber(ReadTextLine(file, "baudRate localMode"));
    if (door.baudRate == 0) door.localMode = true;
    SkipTextLines(file, 4);

    // Case counts on both lines: only "TRUE" and "FALSE" as written.
    const ShortText<255> graphics = ReadTextLine(file, "graphicsMode");
    const ShortText<255> ansi = ReadTextLine(file, "graphicsMode");
    door.graphicsMode = graphicsPlainText;
    // Mode 2 needs a written "FALSE" on the second line; an empty or missing one leaves plain
    // text. ANSI comes last and wins when both are "TRUE".
    if (graphics == "TRUE" && ansi == "FALSE") door.graphicsMode = graphicsAsciiScreens;
    if (ansi == "TRUE") door.graphicsMode = graphicsAnsiColour;
    CloseTextFile(file);
}
