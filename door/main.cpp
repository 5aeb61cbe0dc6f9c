// Tolvane: a sysop chat door for RIP callers. The machine starts it as DOS starts a program.
#include "comm/comm_front.h"
#include "comm/uart_driver.h"
#include "config/command_line.h"
#include "door/chat_door.h"
#include "door/setup_check.h"
#include <string_view>

#include "platform/dos/parameters.h"
#include "platform/dos/program.h"
#include "rip/screen_check.h"

// Requests that need no machine: the help and version texts, the sysop's screen and set-up checks.
bool ProgramAnswersBeforeBoot(int argc, char** argv, int& exitCode) {
    constexpr std::string_view requests[] = {"--check-screen", "--check", "--help", "--version"};
    RequestToFront(argc, argv, requests);
    if (argc >= 2 && std::string_view(argv[1]) == "--check-screen") {
        exitCode = RunScreenCheck(argc - 2, argv + 2);
        return true;
    }
    if (argc >= 2 && std::string_view(argv[1]) == "--check") {
        exitCode = RunSetUpCheck(argc - 2, argv + 2);
        return true;
    }
    exitCode = 0;
    return HandleInformationRequest(argc, argv);
}

void ProgramMain() {
    UartInitAll();
    CommInit();
    RunChatDoor();
}
