#include "platform/host/boot.h"

#include <unistd.h>

#include <array>
#include <csignal>

#include "platform/dos/host_seams.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/trace.h"
#include "platform/host/console_server.h"
#include "platform/host/host_line.h"
#include "platform/host/host_line_description.h"
#include "platform/host/host_pollers.h"
#include "platform/host/page_command.h"
#include "platform/host/parent_watch.h"
#include "platform/host/session_record.h"
#include "platform/host/standard_error_copy.h"
#include "platform/host/sysop_terminal.h"
#include "platform/pc/com_lines.h"
#include "platform/pc/machine.h"

namespace {
// Signals whose default action ends the process, besides the faults that cannot wait (the
// terminal's last defence restores it from their handler): each ends the program the orderly
// way, through its exit handler, with the sysop's terminal put back. A CPU limit (SIGXCPU) is a
// board's way of ending a door that runs too long; the real-time signals follow at run time.
constexpr std::array endingSignals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                                      SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT};

void OnTerminationSignal(int signalNumber) { NoteTerminationSignal(signalNumber); }

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int s : endingSignals) sigaction(s, &action, nullptr);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaction(s, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a closed line shows as a failed write: carrier loss
}

void IgnoreJobControl() {
    // Job control never stops the door: a door stopped holds its node and its caller. One in the
    // background leaves the terminal alone (the sysop's terminal sees to that); a read or a mode
    // change that still reaches the terminal then fails instead.
    std::signal(SIGTTOU, SIG_IGN);
    std::signal(SIGTTIN, SIG_IGN);
}
void ConnectHost() {
    ReadBusyPollSetting();
    ConnectMachineHost({.pump = &PumpHostPollers, .waitUntil = &WaitForHostUntil});
}
}  // namespace

void ConnectBeforeBoot() {
    ConnectComLineDescriber(&DescribeHostLine);
    ConnectInheritedLineCheck(&CheckInheritedLine);
}

void HostBoot(int argc, char** argv) {
    const pid_t parent = ::getppid();
    InstallSignalHandlers();
    IgnoreJobControl();

    ConnectHostLines();
    ConnectHost();

    MachineBoot(argc, argv);

    WatchParent(parent);
    const bool sysopTerminal = SysopTerminalOpen();
    // Keys come from the sysop's terminal (or a console that attaches later).
    if (!sysopTerminal) SetKeyboardMissing(SysopTerminalMissingReason());
    ConnectSpeakerSink(&SoundOnSysopTerminal);
    StartStandardErrorCopy(sysopTerminal);
    ConnectStandardErrorSink(&CopyLineToStandardError);
    ConnectStandardErrorTryWriter(&TryCopyToStandardError);
    ConnectStandardErrorPlaceCheck(&StandardErrorMayBeWritten);
    StartTrace();  // once standard error is connected: a trace or its refusal may go there
    SessionRecordStart();
    ConsoleServerStart();
    ConnectNodeClaimer(&ClaimConsoleNode);
    PageCommandStart();
}

void HostShutdown() {
    CopyProgramEndToStandardError();
    PageCommandStop();
    SessionRecordStop();
    ConnectNodeClaimer(nullptr);
    ConsoleServerStop();
    SysopTerminalClose();
    ConnectSpeakerSink(nullptr);
    MachineShutdown();
    ConnectMachineHost({});
    ConnectComLines(nullptr);
    StopTrace();
}

bool ConsoleBoot(char* program) {
    InstallSignalHandlers();
    ConnectHost();
    char* parameters[] = {program, nullptr};
    MachineBoot(1, parameters);
    ConnectSpeakerSink(&SoundOnSysopTerminal);
    if (SysopTerminalOpen()) return true;
    MachineShutdown();
    ConnectMachineHost({});
    return false;
}

void ConsoleShutdown() {
    SysopTerminalClose();
    ConnectSpeakerSink(nullptr);
    MachineShutdown();
    ConnectMachineHost({});
}
