#include "platform/pc/machine.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/scoped_flag.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/heap.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/parameters.h"
#include "platform/dos/power_on.h"
#include "platform/dos/program_status.h"
#include "platform/dos/speaker.h"
#include "platform/dos/text_screen.h"
#include "platform/dos/trace.h"
#include "platform/pc/devices.h"
#include "platform/pc/idle_pace.h"
#include "platform/pc/video_bios.h"

namespace {
constexpr std::uint64_t pumpIntervalUs = 300;
// Steps between two looks at the clock: a step is a few instructions, a clock read dozens, and
// the host's side moves only every pumpIntervalUs anyway.
constexpr unsigned stepsPerClockRead = 32;
unsigned stepsSinceClockRead = 0;
IdlePace idlePace;
constexpr std::uint64_t noWakeUs = ~std::uint64_t{0};
std::uint64_t wakeByUs = noWakeUs;

constexpr std::uint64_t quietServiceIntervalUs = 20'000;

std::vector<HostPoller> pollers;
std::vector<void (*)()> deviceSteps;
bool lastPollQuiet = false;      // the idle point's poll found no descriptor ready
bool pumpQuiet = false;          // the pump in progress may skip host I/O: nothing is ready
std::uint64_t lastFullPumpUs = 0;
std::uint64_t lastPumpUs = 0;
bool idleSleep = true;
bool pumping = false;
volatile std::sig_atomic_t pendingSignal = 0;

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

void RunPumps(bool idle) {
    if (pumping) return;  // a device's pump may touch the machine again
    const ScopedFlag pumpingNow(pumping, true);
    lastPumpUs = MonotonicUs();
    pumpQuiet = idle && lastPollQuiet && lastPumpUs - lastFullPumpUs < quietServiceIntervalUs;
    if (!pumpQuiet) lastFullPumpUs = lastPumpUs;
    lastPollQuiet = false;
    // The host's side first: a card's step then sees what just arrived, in the same pump.
    for (std::size_t i = 0; i < pollers.size(); ++i) pollers[i].pump(idle);
    for (std::size_t i = 0; i < deviceSteps.size(); ++i) deviceSteps[i]();
}

// Only at the program's own steps (its key and line polls, delays and idling), as DOS looks at
// Ctrl-Break only at its own calls: never at a port access, which may be one of an interrupt
// routine's, where the exit handler could not wait for the interrupts it needs.
void CheckSignals() {
    if (pendingSignal == 0 || ProgramEnding()) return;
    RecordEndingSignal(pendingSignal);
    pendingSignal = 0;
    // A hang-up or a termination request ends the door the orderly way, through its exit handler.
    EndProgram(0);
}

void PollHost(int timeoutMs) {
    static std::vector<pollfd> fds;  // kept: the idle point allocates nothing
    fds.clear();
    for (const HostPoller& p : pollers)
        if (p.collect != nullptr) p.collect(fds);
    if (fds.empty()) {
        if (timeoutMs > 0) {
            timespec pause{0, timeoutMs * 1'000'000L};
            nanosleep(&pause, nullptr);
        }
        lastPollQuiet = timeoutMs > 0;
        return;
    }
    lastPollQuiet = poll(fds.data(), fds.size(), timeoutMs) == 0 && timeoutMs > 0;
}

// Sleeps until input arrives or the clock reaches untilUs (or an earlier wake a device asked for).
void PollHostUntil(std::uint64_t untilUs) {
    const std::uint64_t until = std::min(untilUs, wakeByUs);
    wakeByUs = noWakeUs;
    const std::uint64_t now = MonotonicUs();
    PollHost(until > now ? static_cast<int>(std::min<std::uint64_t>((until - now + 999) / 1000, 60'000)) : 0);
}
}  // namespace

void AddHostPoller(HostPoller poller) {
    RemoveHostPoller(poller.pump);
    pollers.push_back(poller);
}

void RemoveHostPoller(void (*pump)(bool)) {
    for (auto it = pollers.begin(); it != pollers.end(); ++it)
        if (it->pump == pump) {
            pollers.erase(it);
            return;
        }
}

void AddDeviceStep(void (*step)()) {
    RemoveDeviceStep(step);
    deviceSteps.push_back(step);
}

void RemoveDeviceStep(void (*step)()) { std::erase(deviceSteps, step); }

void MachineWakeBy(std::uint64_t monotonicUs) { wakeByUs = std::min(wakeByUs, monotonicUs); }

namespace {
void Pump() {
    CheckSignals();
    MachinePortStep();
}

void Idle() {
    CheckSignals();
    if (ClockIsVirtual()) {
        PollHost(0);
        AdvanceVirtualUs(1000);
    } else if (idleSleep) {
        const std::uint64_t now = MonotonicUs();
        switch (idlePace.OnEmptyPoll(now)) {
            case IdlePace::Answer::now:
                if (now - lastPumpUs >= pumpIntervalUs) RunPumps(false);
                DeliverInterrupts();
                return;
            case IdlePace::Answer::pumpFirst: break;  // what the pump brings, the program sees first
            case IdlePace::Answer::sleep: PollHostUntil(idlePace.SleepUntilUs()); break;
        }
    }
    RunPumps(true);
    DeliverInterrupts();
}

void SleepUntil(std::uint64_t untilUs) {
    CheckSignals();
    const std::uint64_t now = MonotonicUs();
    if (now >= untilUs) return;
    if (ClockIsVirtual()) {
        PollHost(0);
        AdvanceVirtualUs(std::min<std::uint64_t>(untilUs - now, 1000));
    } else {
        RunPumps(true);  // what the program wrote before its delay is drawn and sent before the sleep
        PollHostUntil(untilUs);
    }
    RunPumps(true);
    DeliverInterrupts();
}

void ConnectSteps() { ConnectMachine({&Pump, &Idle, &SleepUntil, &CheckSignals}); }
}  // namespace

void MachinePortStep() {
    if (ClockIsVirtual()) {
        RunPumps(false);
    } else if (++stepsSinceClockRead >= stepsPerClockRead) {
        stepsSinceClockRead = 0;
        if (MonotonicUs() - lastPumpUs >= pumpIntervalUs) RunPumps(false);
    }
    DeliverInterrupts();
}

bool MachineHostQuiet() { return pumpQuiet; }

void SetIdleSleepEnabled(bool enabled) { idleSleep = enabled; }

void NoteTerminationSignal(int signalNumber) {
    if (pendingSignal == 0) pendingSignal = signalNumber;
}

void MachineBoot(int argc, char** argv) {
    std::vector<std::string> parameters;
    for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i]);
    SetProgramParameters(parameters);
    if (const char* busy = std::getenv("TOLVANE_BUSY_POLL"); busy != nullptr && std::strcmp(busy, "1") == 0)
        idleSleep = false;

    InstallSignalHandlers();
    ConnectSteps();
    InstallVideoBios();
    BootDevices();
}

void MachineShutdown() { ShutdownDevices(); }

void ResetDosState() {
    UseVirtualClock();
    ResetExitProcedures();
    ResetTextScreen();
    ResetKeyboard();
    ResetSpeaker();
    ResetInterrupts();
    ResetHeap();
    SetProgramParameters({});
    ResetProgramStatus();
    SetProgramIdleWork(nullptr);
    ResetStandardError();
    ResetComPortHandles();
    ResetHostNotes();
    StopTrace();
    InstallVideoBios();
}

void ResetMachineState() {
    ShutdownDevices();
    pollers.clear();
    deviceSteps.clear();
    idlePace.Reset();
    wakeByUs = noWakeUs;
    stepsSinceClockRead = 0;
    pendingSignal = 0;
    idleSleep = true;
    ResetDosState();
    ConnectSteps();
    BootDevices();
}
