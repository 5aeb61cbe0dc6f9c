#include "platform/host/process.h"

#include <unistd.h>

#include <csignal>

#include "platform/dos/keyboard.h"
#include "platform/dos/trace.h"
#include "platform/host/console_server.h"
#include "platform/host/host_line.h"
#include "platform/host/page_command.h"
#include "platform/host/parent_watch.h"
#include "platform/host/standard_error_copy.h"
#include "platform/host/sysop_terminal.h"
#include "platform/pc/com_lines.h"
#include "platform/pc/machine.h"

void HostBoot(int argc, char** argv) {
    const pid_t parent = ::getppid();
    // Job control never stops the door: a door stopped holds its node and its caller. One in the
    // background leaves the terminal alone (the sysop's terminal sees to that); a read or a mode
    // change that still reaches the terminal then fails instead.
    std::signal(SIGTTOU, SIG_IGN);
    std::signal(SIGTTIN, SIG_IGN);
    ConnectHostLines();
    MachineBoot(argc, argv);
    WatchParent(parent);
    const bool sysopTerminal = SysopTerminalOpen();
    // Keys come from the sysop's terminal (or a console that attaches later).
    if (!sysopTerminal) SetKeyboardMissing(SysopTerminalMissingReason());
    ConnectStandardErrorCopy(sysopTerminal);
    StartTrace();  // once standard error is connected: a trace or its refusal may go there
    ConsoleServerStart();
    PageCommandStart();
}

void HostShutdown() {
    CopyProgramEndToStandardError();
    PageCommandStop();
    ConsoleServerStop();
    SysopTerminalClose();
    MachineShutdown();
    ConnectComLines(nullptr);
    StopTrace();
}
