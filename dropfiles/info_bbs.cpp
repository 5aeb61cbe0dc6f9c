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
    if (!OpenTextFile(file, door.dropFilePath + "info.bbs")) AbortWithError("Error in opening \"info.bbs\"");

    const ShortText<255> name = ReadTextLine(file);
    SplitFieldName(name.view().substr(0, nameFieldSize), door.userFirstName, door.userLastName);
    door.baudRate = static_cast<std::uint16_t>(TextToNumber(ReadTextLine(file)));
    door.comPort = static_cast<std::uint8_t>(TextToNumber(ReadTextLine(file)));
    door.securityLevel = static_cast<std::uint16_t>(TextToNumber(ReadTextLine(file)));
    door.localMode = ToUpper(ReadTextLine(file)) == "TRUE";
    SkipTextLines(file, 1);
    door.minutesAllowed = static_cast<std::int16_t>(TextToNumber(ReadTextLine(file)));

    const bool ansi = ReadTextLine(file) == "TRUE";  // case counts on this line
    door.graphicsMode = ansi ? graphicsAnsiColour : graphicsPlainText;
    door.userAnsi = ansi;
    SkipTextLines(file, 1);
    CloseTextFile(file);
}
