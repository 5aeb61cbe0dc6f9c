#include "dropfiles/drop_file.h"
#include "dropfiles/readers.h"
#include "runtime/door_state.h"

namespace {
// A number with blanks on either side: the number rule skips the leading ones itself.
std::int32_t TrimmedNumber(std::string_view line) { return TextToNumber(WithoutTrailingBlanks(line)); }

// "2400 BAUD,N,8,1" gives 2400; the character in front of "BAUD" is always dropped.
void ReadSpeedLine(std::string_view line) {
    const ShortText<255> upper = ToUpper(line);
    const std::size_t found = upper.view().find("BAUD");
    const std::size_t speedLength = found == std::string_view::npos || found < 2 ? 0 : found - 1;
    std::string_view speedText = upper.view().substr(0, speedLength);
    if (!speedText.empty() && speedText.front() == ' ') speedText.remove_prefix(1);
    door.baudRate = TextToNumber(speedText);
    if (speedText == "LOCA" || speedText == "LOCAL") door.localMode = true;
    if (door.baudRate == 0) door.localMode = true;
}
}  // namespace

void ReadDorinfo() {
    const ShortText<255> fileName = "DORINFO" + NumberToText(door.nodeNumber) + ".DEF";
    TextFile file;
    OpenDropFile(file, fileName, "Can't open " + fileName);
    door.localMode = false;

    SkipTextLines(file, 3);
    // Only the digit of "COM1" counts; a line too short to hold it gives port 0, as a missing line does.
    door.comPort = static_cast<std::uint8_t>(TextToNumber(CharacterAt(ReadTextLine(file, "comPort localMode"), 4)));
    if (door.comPort == 0) door.localMode = true;
    ReadSpeedLine(ReadTextLine(file, "baudRate localMode"));

    SkipTextLines(file, 1);
    door.userFirstName = ReadTextLine(file, "userFirstName");
    door.userLastName = ReadTextLine(file, "userLastName");
    SkipTextLines(file, 1);

    const std::uint8_t graphicsValue = static_cast<std::uint8_t>(TrimmedNumber(ReadTextLine(file, "graphicsMode")));
    door.graphicsMode = static_cast<std::uint8_t>(graphicsValue + 1 + (door.color1 ? 1 : 0));
    door.securityLevel = static_cast<std::uint16_t>(TrimmedNumber(ReadTextLine(file, "securityLevel")));
    door.minutesAllowed = static_cast<std::int16_t>(TrimmedNumber(ReadTextLine(file, "minutesAllowed")));
    CloseTextFile(file);

    door.userFirstName = ToUpper(door.userFirstName);
    door.userLastName = ToUpper(door.userLastName);
}
