// Tolvane: a sysop chat door for RIP callers.
#include <cstdio>
#include <exception>
#include <string_view>

#include "comm/comm_front.h"
#include "comm/uart_driver.h"
#include "config/command_line.h"
#include "door/chat_door.h"
#include "platform/exit_procedures.h"
#include "platform/machine.h"
#include "rip/screen_check.h"

#if defined(__SANITIZE_ADDRESS__)
// ncursesw keeps its terminfo tables (built with tsearch) until the process ends: the library's
// design, not a leak of the door's, so the leak checker of a sanitizer build is told.
extern "C" const char* __lsan_default_suppressions() { return "leak:tsearch\nleak:libncursesw\nleak:libtinfo\n"; }
// Without a report of the suppressions used, on the sysop's terminal at every end.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--check-screen") return RunScreenCheck(argc - 2, argv + 2);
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
