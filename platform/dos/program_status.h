#pragma once
// What the running program tells the world outside its machine: its status (who is on, what it
// is doing), which the host's consoles and node list read. (What the host tells the program goes
// through host_notes.h.)
#include <cstdint>
#include <string>
#include <string_view>

// How the last page ended: answered at the machine's own keyboard or at an attached console, or
// not answered.
enum class PageAnswer : std::uint8_t { none, console, attached, unanswered };

struct ProgramStatus {
    int node = 0;          // 0 until the program knows its node
    std::string caller;    // the caller's names as the status line shows them
    std::string activity;  // what the program does now, in a word or two ("menu", "chat")
    int minutesLeft = 0;
    bool paging = false;   // a page rings for the sysop
    PageAnswer pageAnswer = PageAnswer::none;  // once a page is over
    int pagesBegun = 0;  // a page that begins and ends between two looks still counts
    std::string ending;    // how the program ended, once it does

    friend bool operator==(const ProgramStatus&, const ProgramStatus&) = default;
};

void PublishProgramStatus(const ProgramStatus& status);
const ProgramStatus& PublishedProgramStatus();
std::uint64_t ProgramStatusVersion();  // grows with every change

// The signal that ends the program (recorded by the machine before the program's end), or 0.
void RecordEndingSignal(int signalNumber);
int ProgramEndingSignal();

// A program told to take any free node asks the host (platform/dos/host_seams.h), which hands out
// the lowest free one, held for this program from then on. 0: no host answers (tests, a check of
// the set-up) or no node is free.
int ClaimFreeNode();
