#include "door/startup.h"

#include <string>

#include "ansi/local_ansi.h"
#include "comm/comm_front.h"
#include "config/control_file.h"
#include "door/chat_transcript.h"
#include "dropfiles/drop_file.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/host_notes.h"
#include "platform/dos/speaker.h"
#include "platform/dos/text_screen.h"
#include "runtime/door_log.h"
#include "runtime/door_state.h"
#include "runtime/door_status.h"
#include "runtime/output.h"
#include "runtime/screen_file.h"
#include "runtime/status_line.h"
#include "runtime/sysop_keys.h"

namespace {
constexpr std::uint8_t graphicsOverrideRip = 4;
constexpr std::uint16_t fossilWarningPauseMs = 1500;
// RIP's reset of windows: a clear full-screen text window and no mouse regions. A RIP terminal
// otherwise keeps the door's last text window and buttons, and the board's next screen lands in
// the chat frame. The line ends put the "!" at the left margin and end the command.
constexpr std::string_view ripResetLine = "\r\n!|*\r\n";

void SetUpLocalWindow() {
    door.screenRows = 25;
    ClearWindow();
    SetWindow(1, 1, screenColumns, door.screenRows - 1);  // the last row is the status line's
}
}  // namespace

std::string GraphicsName(std::uint8_t mode) {
    switch (mode) {
        case graphicsPlainText: return "plain text";
        case graphicsAsciiScreens: return "ASCII";
        case graphicsAnsiColour: return "ANSI";
        case graphicsAnsiMusic: return "ANSI music";
        case graphicsRip: return "RIP";
        default: return "unknown (" + std::to_string(mode) + ")";
    }
}

void TakeBuiltInSetUp() {
    door.nodeNumber = 1;
    door.graphicsOverride = 0;
    GetDefaultPortTable(door.portAddresses, door.portIrqs);
}

void SelectLineDriver() {
    if (door.useFossil)
        SelectFossil();
    else
        SelectInternalUart();
}

void OpenLine() {
    CommOpen(door.comPort);
    CommSetSpeed(door.lockedBaud != 0 ? door.lockedBaud : door.baudRate);
}

void DoorExitHandler() {
    if (ToneSounding()) StopTone();  // an end while the page rings must not leave the speaker on
    ConnectHostNotes(&LogEvent);  // a door that ends during its start still logs what the host said
    const std::string ending(PublishDoorEnding());
    LogEvent("end: " + ending);
    TranscriptEnds(ending);  // a chat the door's end broke off
    if (door.lineOpened && !door.localMode) {
        if (door.graphicsMode == graphicsRip && CommCarrier()) SendRemote(ripResetLine);
        CommFlushOutput();
        StandardWriteLine("De-initializing fossil.");
        CommClose();
    }
    if (currentTextMode() != door.savedTextMode) SetTextMode(door.savedTextMode);
    ShowCursor();
    SetExitProc(door.savedExitProc);
}

void StartUp(std::string_view controlFileName) {
    LocalAnsiReset();
    door.savedTextMode = static_cast<std::uint16_t>(currentTextMode());
    door.localAnsi = false;
    door.screenRows = 25;
    SetWindow(1, 1, screenColumns, screenLines);
    ClearWindow();
    SetWindow(1, 1, screenColumns, door.screenRows - 1);
    TakeBuiltInSetUp();
    door.pushedBackKey = 0;
    door.stackedCommands.clear();
    door.lineOpened = false;
    door.carrierLost = false;
    door.savedExitProc = GetExitProc();
    SetExitProc(&DoorExitHandler);
    door.statusRedraw = true;

    ReadControlFile(controlFileName);

    SetUpLocalWindow();
    SetLocalForeground(7);
    SetLocalBackground(0);
    door.defaultForeground = 7;
    door.defaultBackground = 0;
    std::uint16_t hundredths;
    GetClockTime(door.startHour, door.startMinute, door.startSecond, hundredths);

    ReadDropFile();
    PublishDoorActivity("starting");  // the node is known: the console socket opens
    InstallSysopKeys();
    LogEvent("start: board " + std::string(BoardTypeWord(door.boardType)) + ", graphics " +
             GraphicsName(door.graphicsMode) + ", " + std::to_string(MinutesLeft()) + " minutes");

    SetPortTable(door.portAddresses, door.portIrqs);
    if (!door.localMode) {
        SelectLineDriver();
        // A port the table cannot serve would end the door silently at its first character.
        if (const std::string problem = CommPortProblem(door.comPort); !problem.empty())
            AbortWithError(problem, "PORT1 .. PORT4 in " + LastControlFile().fileName +
                                        " give each port's address and IRQ; COMPORT or the drop file the port");
        OpenLine();
        door.lineOpened = true;
    }
    if (door.useFossil && !CommLineReady() && !door.localMode) {
        StandardWriteLine();
        StandardWriteLine("Fossil was not initialized properly! You should change to INTERNAL");
        StandardWriteLine("communications routines.");
        DelayMs(fossilWarningPauseMs);
    }
    if (door.graphicsOverride == graphicsOverrideRip) door.graphicsMode = graphicsRip;
    if (door.graphicsMode != graphicsRip && DetectRip()) door.graphicsMode = graphicsRip;
    LogEvent(door.graphicsMode == graphicsRip ? "RIP terminal" : "no RIP terminal");

    door.currentForeground = door.defaultForeground;
    door.currentBackground = door.defaultBackground;
    if (door.graphicsMode == graphicsAnsiColour) {
        SetForeground(door.statusForeground);
        SetBackground(door.statusBackground);
    }
    door.timeLimitEnforced = true;
    door.extraMinutes = 0;
    door.minMinutesLeft = 1;
    door.userFirstName = ToUpper(door.userFirstName);
    door.userLastName = ToUpper(door.userLastName);
    door.commandStacking = true;
    if (door.nodeNumber == 0) door.nodeNumber = 1;
    ConnectHostNotes(&LogEvent);
}
