#pragma once
// The one record of door state that every subsystem shares: the caller (from the drop file),
// the board set-up (control file and command line) and what the runtime is doing.
#include <array>
#include <cstdint>
#include <string_view>

#include "ansi/ansi_colours.h"
#include "platform/base/short_text.h"
#include "platform/dos/com_ports.h"
#include "platform/dos/exit_procedures.h"

// What the caller's terminal shows.
enum GraphicsMode : std::uint8_t {
    graphicsPlainText = 1,
    graphicsAsciiScreens = 2,
    graphicsAnsiColour = 3,
    graphicsAnsiMusic = 4,
    graphicsRip = 5,
};

// The kind of board, named after the control file's BBSTYPE words; selects the drop file.
enum BoardType : std::uint8_t {
    boardLocal = 1,
    boardSysop = 2,
    boardPcb12 = 4,
    boardWwiv = 5,
    boardPcb15 = 6,
    boardQuick = 7,  // also RBBS
    boardPhoenix = 8,
    boardCallinfo = 9,
    boardPcb14 = 10,
    boardDoorSys = 11,  // also WC30
    boardSpitfire = 12,
    boardTwoAm = 13,
    boardDoor32 = 14,
};
// Every board type, for the tables that must name each one.
inline constexpr auto boardTypes =
    std::to_array<BoardType>({boardLocal, boardSysop, boardPcb12, boardWwiv, boardPcb15, boardQuick, boardPhoenix,
                              boardCallinfo, boardPcb14, boardDoorSys, boardSpitfire, boardTwoAm, boardDoor32});

// The chat's screen: one line both sides type into, or a line of its own for each side.
enum ChatStyle : std::uint8_t { chatShared = 0, chatLines = 1 };

struct DoorState {
    // Caller, from the drop file.
    ShortText<30> userFirstName;
    ShortText<30> userLastName;
    std::uint16_t securityLevel = 0;
    std::int16_t minutesAllowed = 0;
    std::uint8_t graphicsMode = 0;
    bool userAnsi = false;
    std::uint8_t nodeNumber = 0;
    std::int32_t baudRate = 0;
    std::uint8_t comPort = 0;
    bool localMode = false;

    // Board set-up, from the control file and the command line.
    std::uint8_t boardType = 0;
    ShortText<31> sysopFirstName;
    ShortText<31> sysopLastName;
    ShortText<71> bbsName;
    ShortText<255> pauseCode;
    std::uint16_t maxTime = 0;
    std::uint16_t pageWaitSeconds = 0;  // PAGEWAIT: how long a page rings; 0 = three ring cycles
    bool localColor = false;
    std::uint8_t statusForeground = 0;
    std::uint8_t statusBackground = 0;
    bool statusLineEnabled = false;
    bool color1 = false;
    bool useFossil = false;
    std::int32_t lockedBaud = 0;
    PerComPort<std::uint16_t> portAddresses{};  // COM1..COM4
    PerComPort<std::uint8_t> portIrqs{};
    ShortText<255> dropFilePath;
    std::uint8_t graphicsOverride = 0;
    std::uint8_t chatStyle = chatShared;

    // Runtime state.
    ShortText<60> doorName;
    std::uint8_t screenRows = 25;
    std::uint16_t savedTextMode = 0;
    ExitProcedure savedExitProc = nullptr;
    bool lineOpened = false;
    bool carrierLost = false;
    std::uint16_t startHour = 0;
    std::uint16_t startMinute = 0;
    std::uint16_t startSecond = 0;
    std::int16_t extraMinutes = 0;
    std::uint8_t minMinutesLeft = 1;
    bool timeLimitEnforced = true;
    bool statusRedraw = true;
    bool localAnsi = false;
    std::uint8_t currentForeground = 7;
    std::uint8_t currentBackground = 0;
    std::uint8_t defaultForeground = 7;
    std::uint8_t defaultBackground = 0;
    std::uint16_t localForeground = 7;
    std::uint16_t localBackground = 0;
    char pushedBackKey = 0;
    ShortText<255> stackedCommands;
    bool commandStacking = true;
};

extern DoorState door;

// Back to the values the record has when the program is loaded.
void ResetDoorState();

inline constexpr std::string_view buildDoorName = "Tolvane door";

// Screen-file extension for graphics modes 1..4 (index 0 unused).
inline constexpr std::array<std::string_view, 5> screenExtensions = {"", "", ".ASC", ".ANS", ".MUS"};
