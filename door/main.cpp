// Tolvane: a sysop chat door for RIP callers.
#include <cstdio>
#include <exception>

#include "comm/comm_front.h"
#include "comm/uart_driver.h"
#include "config/command_line.h"
#include "door/chat_door.h"
#include "platform/exit_procedures.h"
#include "platform/machine.h"

// The sanitizer build checks for leaks at the end. The curses library keeps a cache of parsed
// capability strings (filled by the colour set-up) that it frees only in exit_curses(), which
// ends the process itself: no leak of the door's, and without this every end under a sysop's
// terminal would fail with the leak checker's exit code.
extern "C" const char* __lsan_default_suppressions() { return "leak:libncursesw.so\nleak:tsearch\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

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
