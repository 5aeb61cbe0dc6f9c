// The process entry: the host boots the PC and starts the DOS program on it, as a PC's BIOS and
// DOS start a program (platform/dos/program.h).
#include <cstdio>
#include <exception>
#include <string_view>

#include "platform/dos/exit_procedures.h"
#include "platform/dos/program.h"
#include "platform/host/boot.h"
#include "platform/host/console_client.h"
#include "platform/host/replay.h"

#if defined(__SANITIZE_ADDRESS__)
// ncursesw keeps its terminfo tables (built with tsearch) until the process ends: the library's
// design, not a leak of the door's, so the leak checker of a sanitizer build is told.
extern "C" const char* __lsan_default_suppressions() { return "leak:tsearch\nleak:libncursesw\nleak:libtinfo\n"; }
// Without a report of the suppressions used, on the sysop's terminal at every end.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--replay") return ReplayRecording(argv[2]);
    if (IsConsoleCommand(argc, argv)) return RunConsoleCommand(argc, argv);
    int answeredExitCode = 0;
    ConnectBeforeBoot();
    if (ProgramAnswersBeforeBoot(argc, argv, answeredExitCode)) return answeredExitCode;
    HostBoot(argc, argv);
    int exitCode = 0;
    try {
        exitCode = RunProgram(&ProgramMain);
    } catch (const std::exception& failure) {
        HostShutdown();
        std::fprintf(stderr, "tolvane: %s\n", failure.what());
        return 3;
    }
    HostShutdown();
    return exitCode;
}
