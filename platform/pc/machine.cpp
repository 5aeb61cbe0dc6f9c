#include "platform/pc/machine.h"

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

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
// Steps between two looks at the clock: a step is a few nanoseconds, a clock read about twenty
// on a virtual machine (read every 32nd step, it took a tenth of a screen's time), and the host's
// side moves only every pumpIntervalUs anyway. The UART path's steps are the longest, and 256 of
// them still pass in a few microseconds.
constexpr unsigned stepsPerClockRead = 256;
IdlePace idlePace;
constexpr std::uint64_t noWakeUs = ~std::uint64_t{0};
std::uint64_t wakeByUs = noWakeUs;

constexpr std::uint64_t quietServiceIntervalUs = 20'000;
// A device's wait sleeps no longer than this between looks: a listen, a stalled peer and the
// sysop's terminal are served on time.
constexpr std::uint64_t deviceWaitUs = 20'000;

MachineHost host{};
std::vector<void (*)()> deviceSteps;
bool lastPollQuiet = false;      // the idle point's poll found no descriptor ready
bool pumpQuiet = false;          // the pump in progress may skip host I/O: nothing is ready
std::uint64_t lastFullPumpUs = 0;
std::uint64_t lastPumpUs = 0;
bool pumping = false;
using machine_steps_detail::pendingSignal;
using machine_steps_detail::stepsUntilClockRead;

void RunPumps(bool idle) {
    if (pumping) return;  // a device's pump may touch the machine again
    const ScopedFlag pumpingNow(pumping, true);
    lastPumpUs = MonotonicUs();
    pumpQuiet = idle && lastPollQuiet && lastPumpUs - lastFullPumpUs < quietServiceIntervalUs;
    if (!pumpQuiet) lastFullPumpUs = lastPumpUs;
    lastPollQuiet = false;
    // The host's side first: a card's step then sees what just arrived, in the same pump.
    if (host.pump != nullptr) host.pump(idle);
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

// The host's wait with a zero timeout: what is ready now, without sleeping.
void PollHost() {
    if (host.waitUntil != nullptr) host.waitUntil(0);
    lastPollQuiet = false;
}

// Sleeps until input arrives or the clock reaches untilUs (or an earlier wake a device asked for).
void PollHostUntil(std::uint64_t untilUs) {
    const std::uint64_t until = std::min(untilUs, wakeByUs);
    wakeByUs = noWakeUs;
    lastPollQuiet = host.waitUntil != nullptr && until > MonotonicUs() && host.waitUntil(until);
}
}  // namespace

void ConnectMachineHost(const MachineHost& connected) { host = connected; }

void ConnectDeviceStep(void (*step)()) {
    DisconnectDeviceStep(step);
    deviceSteps.push_back(step);
}

void DisconnectDeviceStep(void (*step)()) { std::erase(deviceSteps, step); }

void MachineWakeBy(std::uint64_t monotonicUs) { wakeByUs = std::min(wakeByUs, monotonicUs); }

namespace {
// The program's own step once MachinePump counted it and found work: a signal, the clock, or an
// interrupt to deliver.
void Pump() {
    CheckSignals();
    MachinePortStepFinish();
}

void Idle() {
    CheckSignals();
    if (ClockIsVirtual()) {
        PollHost();
        AdvanceVirtualUs(1000);
    } else {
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
        PollHost();
        AdvanceVirtualUs(std::min<std::uint64_t>(untilUs - now, 1000));
    } else {
        RunPumps(true);  // what the program wrote before its delay is drawn and sent before the sleep
        PollHostUntil(untilUs);
    }
    RunPumps(true);
    DeliverInterrupts();
}

void ConnectSteps() {
    ConnectMachine({.pump = &Pump, .idle = &Idle, .sleepUntil = &SleepUntil, .dosCall = &CheckSignals});
}
}  // namespace

namespace {
unsigned StepsPerClockRead() { return ClockIsVirtual() ? 1 : stepsPerClockRead; }
}  // namespace

void machine_detail::ClockedStep() {
    stepsUntilClockRead = StepsPerClockRead();
    if (ClockIsVirtual())
        RunPumps(false);
    else if (MonotonicUs() - lastPumpUs >= pumpIntervalUs)
        RunPumps(false);
}

void MachinePortStepFinish() {
    if (stepsUntilClockRead == 0) machine_detail::ClockedStep();
    DeliverInterrupts();
}

bool MachineWaitStep() {
    if (pendingSignal != 0) return false;
    if (ClockIsVirtual()) {
        PollHost();
        AdvanceVirtualUs(1000);
    } else {
        PollHostUntil(MonotonicUs() + deviceWaitUs);
    }
    RunPumps(true);
    DeliverInterrupts();
    return pendingSignal == 0;
}

bool MachineHostQuiet() { return pumpQuiet; }

void NoteTerminationSignal(int signalNumber) {
    if (pendingSignal == 0) pendingSignal = signalNumber;
}

void MachineBoot(int argc, char** argv) {
    std::vector<std::string> parameters;
    for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i]);
    SetProgramParameters(parameters);
    ConnectSteps();
    BootVideoBios();
    BootDevices();
}

void MachineShutdown() { ShutdownDevices(); }

void ResetDosState() {
    UseVirtualClock();
    stepsUntilClockRead = StepsPerClockRead();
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
    BootVideoBios();
}

void ResetMachineState() {
    ShutdownDevices();
    deviceSteps.clear();
    idlePace.Reset();
    wakeByUs = noWakeUs;
    pendingSignal = 0;
    ResetDosState();
    ConnectSteps();
    BootDevices();
}
