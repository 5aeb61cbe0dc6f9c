#include "dropfiles/drop_file.h"
#include "dropfiles/readers.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"

namespace {
// Seconds left as "3600.00": the three characters in front of the last one go, so the decimal
// point and the first decimal drop out together with the last integer digit ("1234.56" reads 1236).
std::uint16_t SecondsLeft(std::string_view line) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    ShortText<255> seconds = line;
    if (!seconds.empty()) {
        const std::size_t inFront = seconds.size() - 1;
        const std::size_t removed = inFront < 3 ? inFront : 3;
        seconds.erase(inFront - removed, removed);
    }
    return static_cast<std::uint16_t>(TextToNumber(seconds));
}
}  // namespace

void ReadChainTxt() {
    StandardWriteLine("Opening file \"Chain.txt\"");
    TextFile file;
    if (!OpenTextFile(file, door.dropFilePath + "chain.txt")) AbortWithError("Error in opening \"Chain.txt\"");

    SkipTextLines(file, 1);
    SplitName(ReadTextLine(file), door.userFirstName, door.userLastName);
    SkipTextLines(file, 8);
    door.securityLevel = static_cast<std::uint16_t>(TextToNumber(ReadTextLine(file)));
    SkipTextLines(file, 2);

    const bool ansi = ReadTextLine(file) != "0";
    door.graphicsMode = ansi ? graphicsAnsiColour : graphicsPlainText;
    door.userAnsi = ansi;
    door.localMode = ReadTextLine(file) == "0";
    door.minutesAllowed = static_cast<std::int16_t>(SecondsLeft(ReadTextLine(file)) / 60);

    SkipTextLines(file, 3);
    door.baudRate = static_cast<std::uint16_t>(TextToNumber(ReadTextLine(file)));
    door.comPort = static_cast<std::uint8_t>(TextToNumber(ReadTextLine(file)));
    door.bbsName = ReadTextLine(file);
    SplitName(ReadTextLine(file), door.sysopFirstName, door.sysopLastName);
    CloseTextFile(file);
}
