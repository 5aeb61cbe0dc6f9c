// Tolvane: a sysop chat door for RIP callers.
#include <cstdio>
#include <exception>

#include "comm/comm_front.h"
#include "comm/uart_driver.h"
#include "config/command_line.h"
#include "door/chat_door.h"
#include "platform/exit_procedures.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
    if (HandleInformationRequest(argc, argv)) return 0;
    MachineBoot(argc, argv);
    UartInitAll();
    CommInit();
    int exitCode = 0;
    try {
        exitCode = RunProgram(&RunChatDoor);
    } catch (const std::exception& failure) {
        MachineShutdown();
        std::fprintf(stderr, "tolvane: %s\n", failure.what());
        return 3;
    }
    MachineShutdown();
    return exitCode;
}
