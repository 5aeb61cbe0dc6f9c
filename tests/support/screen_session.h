#pragma once
// A screen file shown to a caller on a TCP socket, the way the benchmarks time it: from the spawn
// of the process to the last byte at the caller, for the door (the screen is its RIP menu) and
// for cat sending the same file on the same kind of socket, both spawned by the lean launcher.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "support/door_run.h"

// A screen of the given size in 21 long lines (no more-prompt stops the display), ending in a mark
// found nowhere else; bytes == 0 gives the mark alone: the empty screen. ANSI text (coloured
// words, through the local ANSI interpreter) or the demo menu's RIP commands over and over (RIP
// lines, summarised on the local screen).
enum class ScreenKind { ansiText, rip };
std::string BenchScreen(std::size_t bytes, ScreenKind kind = ScreenKind::ansiText);
const char* ScreenKindName(ScreenKind kind);

struct ScreenCase {
    CommPath path = CommPath::fossil;
    bool telnet = false;
    bool terminal = false;                 // a sysop's terminal (a pseudo-terminal that is read)
    // The caller is probed for RIP first and answers once a console (read as fast as it sends) is
    // attached to the node socket, so that it watches the whole screen.
    bool console = false;
    std::vector<std::string> wrapper;      // valgrind, for counting instructions
    std::chrono::seconds within{30};
};

struct ScreenShown {
    double fromSpawnMs = 0;
    double fromFirstByteMs = 0;  // the first byte of the screen to its last
    long peakResidentKb = 0;  // the door's own (VmHWM) once the screen has arrived
    std::size_t consoleBytes = 0;  // what reached the console
};

// The door shows the screen as its menu; the caller then quits with "q".
std::optional<ScreenShown> DoorShowsScreen(const std::string& screen, const ScreenCase& how);

// cat, spawned with the screen file as its argument and the socket as its output.
std::optional<double> CatSendsScreenMs(const std::string& screen);
