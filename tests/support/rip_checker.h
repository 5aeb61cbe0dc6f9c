#pragma once
// A checker for the RIPscrip 1.54 screens the door ships. It knows the commands those screens
// use, with the width and range of every argument, and the limits the door's screen display
// sets (line count, line length, no Ctrl-Z, the end-of-scene mark). Unknown commands are
// reported, not skipped: a screen should use only what is checked here.
#include <string>
#include <string_view>
#include <vector>

// What the door's flow asks of a screen beyond valid RIPscrip.
enum class RipScreenRole {
    Plain,   // no further demands
    Menu,    // host commands exactly "p" and "q", Quit resets the screen, a text window at the bottom
    Chat,    // leaves a text window for the chat lines
    Ignore,  // its mouse regions restore the full text window when clicked
};

struct RipProblem {
    int line;  // 1-based; 0 for the file as a whole
    std::string message;
};

std::vector<RipProblem> CheckRipScreen(std::string_view bytes, RipScreenRole role);

// One problem per line, "line N: message", for test output.
std::string DescribeRipProblems(const std::vector<RipProblem>& problems);
