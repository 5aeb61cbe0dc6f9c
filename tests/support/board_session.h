#pragma once
// The door started in a board's directory as a board in the sysop's terminal starts it: the
// caller's end of a socket pair handed over as a descriptor (TOLVANE_COM1=fd:N), the sysop at the
// door's controlling terminal, a Linux console (no alternate screen, so the door's last screen
// stays readable after it ends). The caller's reads keep the sysop's terminal drained, so the
// door never waits on it, and stop once the door has ended.
#include <functional>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/pty_sysop.h"

struct SessionStart {
    std::string lineOptions{};             // after fd:N, e.g. ",telnet"
    int doorSendBuffer = 0;                // the door's end's SO_SNDBUF when not 0 (a caller who stops reading)
    std::vector<std::string> arguments{};  // the door's parameters
    std::vector<std::string> environment{};  // NAME=value, before TOLVANE_COM1 and TERM=linux: the first counts
    // A program that starts the door (whose path is then its last word), e.g. a shell, in place
    // of the door itself.
    std::vector<std::string> starter{};
};

// What keeps a sysop's terminal drained while a caller reads: false once the program has ended.
std::function<bool()> Draining(PtySysop& sysop);

// A line as a socket pair: the door's end (closed here at the end, or once the door holds its
// copy) and the caller's end, which the caller's CallerEnd takes over.
struct SocketPairLine {
    int doorEnd = -1;
    int callerEnd = -1;
    explicit SocketPairLine(int doorSendBuffer = 0);
    ~SocketPairLine() { CloseDoorEnd(); }
    void CloseDoorEnd();
    SocketPairLine(const SocketPairLine&) = delete;
    SocketPairLine& operator=(const SocketPairLine&) = delete;
};

class BoardSession {
public:
    explicit BoardSession(const Board& board, const SessionStart& start = {});

private:
    SocketPairLine line_;

public:
    PtySysop sysop;
    CallerEnd caller;
};
