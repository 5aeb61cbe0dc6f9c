#include <array>
#include <string>

#include "dropfiles/drop_file.h"
#include "dropfiles/readers.h"
#include "platform/dos/com_port_settings.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"

namespace {
enum CommType : int { commLocal = 0, commSerial = 1, commTelnet = 2 };

// Line 10's emulation codes (0 plain, 1 ANSI, 2 AVATAR, 3 RIP, 4 all graphics) as graphics modes;
// RIP is taken as the board says, without a probe.
constexpr auto emulationModes = std::to_array<std::uint8_t>(
    {graphicsPlainText, graphicsAnsiColour, graphicsAnsiColour, graphicsRip, graphicsAnsiColour});

std::uint8_t GraphicsModeFor(std::int32_t emulation) {
    if (emulation < 0 || emulation >= static_cast<std::int32_t>(emulationModes.size())) return graphicsPlainText;
    return emulationModes[static_cast<std::size_t>(emulation)];
}

// Line 1: exactly one of the three digits, blanks around it allowed.
int ReadCommType(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    text = WithoutTrailingBlanks(text);
    if (text.size() != 1 || text[0] < '0' || text[0] > '2')
        AbortWithError("DOOR32.SYS line 1: comm type \"" + std::string(text) + "\" is not 0, 1 or 2");
    return text[0] - '0';
}

// A remote caller is on the port's named line, else on the handle the board passed (line 2, as
// it stands in the file: a text that is no number is quoted, not read as handle 0).
void ServePortByHandle(std::string_view line) {
    if (!ComSettingValue(door.comPort).empty()) return;
    const std::string variable = ComSettingName(door.comPort);
    std::int32_t handle = 0;
    if (!NumberReads(WithoutTrailingBlanks(line), handle))
        AbortWithError("DOOR32.SYS line 2: \"" + std::string(line) + "\" is no handle; set " + variable);
    if (handle <= 0)
        AbortWithError("DOOR32.SYS line 2: handle " + std::to_string(handle) + " is no line; set " + variable);
    std::string problem;
    if (!ServeComPortByHandle(door.comPort, handle, problem))
        AbortWithError("DOOR32.SYS line 2: " + problem + "; set " + variable);
}
}  // namespace

void ReadDoor32Sys() {
    StandardWriteLine("Opening \"DOOR32.SYS\".");
    TextFile file;
    OpenDropFile(file, "DOOR32.SYS", "Error in opening \"DOOR32.SYS\"");

    const int commType = ReadCommType(ReadTextLine(file, "localMode"));
    const ShortText<255> handle = ReadTextLine(file, "comPort");
    door.baudRate = TextToNumber(ReadTextLine(file, "baudRate"));
    door.bbsName = ReadTextLine(file, "bbsName");
    SkipTextLines(file, 1);  // the user's record number
    const ShortText<255> realName = ReadTextLine(file, "userFirstName userLastName");
    const ShortText<255> alias = ReadTextLine(file, "userFirstName userLastName");
    SplitName(ToUpper(WithoutTrailingBlanks(realName).empty() ? alias : realName), door.userFirstName,
              door.userLastName);
    door.securityLevel = static_cast<std::uint16_t>(TextToNumber(ReadTextLine(file, "securityLevel")));
    door.minutesAllowed = static_cast<std::int16_t>(TextToNumber(ReadTextLine(file, "minutesAllowed")));
    door.graphicsMode = GraphicsModeFor(TextToNumber(ReadTextLine(file, "graphicsMode")));
    TakeBoardNode(ReadTextLine(file, "nodeNumber"));
    CloseTextFile(file);

    // A board that runs the door on its standard input and output writes comm type 0 although the
    // caller is there; the sysop's variable for the port says so.
    door.localMode = commType == commLocal && ComSettingValue(door.comPort).empty();
    if (commType == commSerial || commType == commTelnet) ServePortByHandle(handle.view());
}
