// The trace switch on the real door: a caller on the door's own UART driver, traced into a file
// and onto standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/door_run.h"

namespace {
using namespace std::chrono_literals;
// Applies to each wait separately: CallAndLeave spends up to this long on the prompt and then up
// to this long again on the exit.
constexpr auto within = 20s;

// Splits at each '\n' and drops it. A final newline adds no empty line, so "a\nb" and "a\nb\n"
// both give two entries; empty text gives none, and a blank line in between stays as an empty
// string.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // On a last line without a newline, end is npos; the count is then larger than what
        // remains, and substr stops at the end of the text.
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& begins) {
    for (const std::string& line : lines) {
        // Skips the number that leads a trace line: in "12 irq 4 raised" the space is at 2, so the
        // comparison starts at 3, with "irq". Without a space, npos + 1 wraps to 0 and the whole
        // line is compared.
        const std::size_t event = line.find(' ') + 1;
        if (line.compare(event, begins.size(), begins) == 0) return true;
    }
    return false;
}

// An ANSI caller on the internal driver who sees the explanation and presses a key, which ends
// the door.
void CallAndLeave(const Board& board, const std::vector<std::string>& environment, DoorRun& door) {
    DoorStart start;
    start.board = &board;
    start.environment = environment;
    // The tests read door.StandardError() after the exit.
    start.keepStandardError = true;
    CallerEnd caller;
    ASSERT_TRUE(door.StartOnLoopback(start, caller));
    ASSERT_TRUE(caller.WaitFor("Press any key to continue:", within)) << caller.received;
    ASSERT_TRUE(caller.Send("k"));
    ASSERT_EQ(door.WaitForExit(within), 0);
}

TEST(Trace, TheDoorTracesItsLineThePortsAndTheInterruptsIntoTheFile) {
    const Board board({.controlFile = "BBSTYPE DOORSYS\r\n"});
    DoorRun door;
    CallAndLeave(board, {"TOLVANE_TRACE=all", "TOLVANE_TRACE_FILE=trace.txt"}, door);

    const std::vector<std::string> lines = Lines(FileBytes(board.Path() + "/trace.txt"));
    const std::regex shape("[0-9]+ (port|irq|line|trace) .+");
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, shape)) << line;
    // These are prefixes: "port out 03F8 " fixes direction and port but leaves open what follows.
    for (const char* event : {"line COM1 opens fd:3", "line COM1 up", "port out 03F8 ", "port in 03FA ",
                              "irq 4 raised", "irq vector 0C delivered", "irq 4 eoi", "line COM1 in 1 out ",
                              "line COM1 closed"})
        EXPECT_TRUE(Has(lines, event)) << event;
    EXPECT_FALSE(Has(Lines(door.StandardError()), "line ")) << "the trace went to its file: " << door.StandardError();
}

TEST(Trace, WithoutAFileItGoesToStandardErrorAndAWordItDoesNotKnowIsRefused) {
    const Board board({.controlFile = "BBSTYPE DOORSYS\r\n"});
    DoorRun door;
    CallAndLeave(board, {"TOLVANE_TRACE=lines,ports2"}, door);

    const std::vector<std::string> lines = Lines(door.StandardError());
    // front() on an empty vector is undefined, so the test has to stop here.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "TOLVANE_TRACE: \"ports2\" is not a trace word (ports, irq, lines, all); it is left out");
    EXPECT_TRUE(Has(lines, "line COM1 up"));
    EXPECT_FALSE(Has(lines, "port ")) << "no port accesses: the word was refused";
    EXPECT_FALSE(Has(lines, "irq ")) << "nor interrupts, which were not asked for";
}
}  // namespace
