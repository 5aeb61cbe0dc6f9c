#include <algorithm>

#include "dropfiles/drop_file.h"
#include "dropfiles/readers.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"

namespace {
constexpr std::int32_t mostMinutes = 32767;

// Seconds left as "3600.00": the three characters in front of the last one go, so the decimal
// point and the first decimal drop out together with the last integer digit ("1234.56" reads 1236).
// Boards today often write a plain count ("5400"), which that rule would read as 0 minutes: a
// value without a decimal point is taken as the whole count of seconds.
std::int16_t MinutesFromSeconds(std::string_view line) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.find('.') == std::string_view::npos) {
        const std::int32_t seconds = TextToNumber(line);
        return static_cast<std::int16_t>(seconds <= 0 ? 0 : std::min(seconds / 60, mostMinutes));
    }
    ShortText<255> seconds = line;
    const std::size_t inFront = seconds.size() - 1;
    const std::size_t removed = inFront < 3 ? inFront : 3;
    seconds.erase(inFront - removed, removed);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(TextToNumber(seconds)) / 60);
}
}  // namespace

void ReadChainTxt() {
    StandardWriteLine("Opening file \"Chain.txt\"");
    TextFile file;
    OpenDropFile(file, "chain.txt", "Error in opening \"Chain.txt\"");

    SkipTextLines(file, 1);
    SplitName(ReadTextLine(file, "userFirstName userLastName"), door.userFirstName, door.userLastName);
    SkipTextLines(file, 8);
    door.securityLevel = static_cast<std::uint16_t>(TextToNumber(ReadTextLine(file, "securityLevel")));
    SkipTextLines(file, 2);

    const bool ansi = ReadTextLine(file, "graphicsMode userAnsi") != "0";
    door.graphicsMode = ansi ? graphicsAnsiColour : graphicsPlainText;
    door.userAnsi = ansi;
    door.localMode = ReadTextLine(file, "localMode") == "0";
    door.minutesAllowed = MinutesFromSeconds(ReadTextLine(file, "minutesAllowed"));

    SkipTextLines(file, 3);
    door.baudRate = static_cast<std::uint16_t>(TextToNumber(ReadTextLine(file, "baudRate")));
    door.comPort = static_cast<std::uint8_t>(TextToNumber(ReadTextLine(file, "comPort")));
    door.bbsName = ReadTextLine(file, "bbsName");
    SplitName(ReadTextLine(file, "sysopFirstName sysopLastName"), door.sysopFirstName, door.sysopLastName);
    CloseTextFile(file);
}
