/*
 * Fills door from INFO.BBS, which holds one value per line in a fixed order, so every read and
 * skip must keep its place or all later fields take the wrong line. Lines past the end read as
 * empty text and give 0, false or plain text.
 */
#include "dropfiles/drop_file.h"
#include "dropfiles/readers.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"

namespace {
constexpr std::size_t nameFieldSize = 25;
}

void ReadInfoBbs() {
    StandardWriteLine("Opening file \"info.bbs\"");
    TextFile file;
    OpenDropFile(file, "info.bbs", "Error in opening \"info.bbs\"");

    const ShortText<255> name = ReadTextLine(file, "userFirstName userLastName");
    // Cut to 25 characters before the split, so 30 characters without a blank give a first name of
    // 25 and no last name.
    SplitFieldName(name.view().substr(0, nameFieldSize), door.userFirstName, door.userLastName);
    door.baudRate = static_cast<std::uint16_t>(TextToNumber(ReadTextLine(file, "baudRate")));
    door.comPort = static_cast<std::uint8_t>(TextToNumber(ReadTextLine(file, "comPort")));
    door.securityLevel = static_cast<std::uint16_t>(TextToNumber(ReadTextLine(file, "securityLevel")));
    door.localMode = ToUpper(ReadTextLine(file, "localMode")) == "TRUE";
    SkipTextLines(file, 1);
    door.minutesAllowed = static_cast<std::int16_t>(TextToNumber(ReadTextLine(file, "minutesAllowed")));

    const bool ansi = ReadTextLine(file, "graphicsMode userAnsi") == "TRUE";  // case counts on this line
    door.graphicsMode = ansi ? graphicsAnsiColour : graphicsPlainText;
    door.userAnsi = ansi;
    SkipTextLines(file, 1);
    CloseTextFile(file);
}
