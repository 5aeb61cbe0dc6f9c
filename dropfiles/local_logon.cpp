/*
 * Sets the door up for a caller at the machine itself, where there is no drop file to read.
 * LocalLogon first makes sure there is a keyboard, then applies TakeLocalLogonSetUp, draws the
 * title box and asks for a name. The fixed values are kept apart from the dialogue because
 * ReadDropFile applies them alone when the name is not to be asked.
 */
#include <array>
#include <string>

#include "dropfiles/drop_file.h"
#include "dropfiles/readers.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/parameters.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_state.h"
#include "runtime/setup_report.h"

namespace {
// Code page 437 box-drawing characters of the title box.
namespace cp437 {
constexpr char topLeft = '\xDA';
constexpr char topRight = '\xBF';
constexpr char bottomLeft = '\xC0';
constexpr char bottomRight = '\xD9';
constexpr char horizontal = '\xC4';
constexpr char vertical = '\xB3';
}  // namespace cp437

constexpr std::size_t boxWidth = 33;
constexpr std::string_view boxTitle = "Local Logon";
constexpr std::size_t titleMargin = 10;
// Border, margin, title, margin, border: 1 + 10 + 11 + 10 + 1 = 33. A new title needs a new margin
// or width, or the build stops.
static_assert(1 + titleMargin + boxTitle.size() + titleMargin + 1 == boxWidth);

constexpr std::array<char, boxWidth> BoxLine(char left, char fill, char right) {
    std::array<char, boxWidth> line{};
    line.fill(fill);
    line.front() = left;
    line.back() = right;
    return line;
}

constexpr std::array<char, boxWidth> TitleLine() {
    std::array<char, boxWidth> line = BoxLine(cp437::vertical, ' ', cp437::vertical);
    for (std::size_t i = 0; i < boxTitle.size(); ++i) line[1 + titleMargin + i] = boxTitle[i];
    return line;
}

constexpr std::array<std::array<char, boxWidth>, 3> titleBox = {
    BoxLine(cp437::topLeft, cp437::horizontal, cp437::topRight),
    TitleLine(),
    BoxLine(cp437::bottomLeft, cp437::horizontal, cp437::bottomRight),
};

constexpr std::int16_t localMinutes = 120;
constexpr int noKeyboardExitCode = 1;  // the usual DOS failure errorlevel: the door never ran
constexpr std::uint16_t localSecurityLevel = 255;

std::string AskLine() {
    StandardWrite(">");
    return StandardReadLine();
}
}  // namespace

void TakeLocalLogonSetUp() {
    // A BBS that runs the door for a local caller may give the node as the first parameter.
    const std::int32_t node = TextToNumber(ParamStr(1));
    // Text that is not a number, such as "/N3", gives 0 and leaves the node as it was.
    if (static_cast<std::int16_t>(node) > 0) door.nodeNumber = static_cast<std::uint8_t>(node);
    door.localMode = true;
    door.graphicsMode = graphicsAnsiColour;
    door.minutesAllowed = localMinutes;
    door.securityLevel = localSecurityLevel;
}

void LocalLogon() {
    // With nobody at a keyboard the name would be waited for until the board gave up on the node.
    if (!KeyboardPresent()) {
        ConfigReport("The local logon needs the sysop's keyboard", KeyboardMissingReason());
        EndProgram(noKeyboardExitCode);
    }
    TakeLocalLogonSetUp();

    StandardWriteLine();
    // The length is passed along because the arrays have no terminating NUL.
    for (const auto& line : titleBox) StandardWriteLine(std::string_view(line.data(), line.size()));
    StandardWriteLine();
    StandardWriteLine("Please enter your name below (or leave blank for " + door.sysopFirstName + " " +
                      door.sysopLastName + "):");

    const std::string name = AskLine();
    if (name.empty()) {
        door.userFirstName = ToUpper(door.sysopFirstName);
        door.userLastName = ToUpper(door.sysopLastName);
    } else {
        // A single word such as "CHER" leaves the last name empty and leads to the second
        // question.
        SplitName(ToUpper(name), door.userFirstName, door.userLastName);
        if (door.userLastName.empty()) {
            StandardWriteLine("Please enter your last name:");
            // Taken whole and not split, so blanks inside a last name stay.
            door.userLastName = ToUpper(AskLine());
        }
    }
}
