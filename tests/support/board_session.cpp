/*
 * Joins a board's directory, a socket pair and a sysop's terminal into one running door. The
 * session makes the pair first, starts the door with the door's end named in its environment, then
 * closes its own copy of that end. After that the caller's reads drive the sysop's terminal
 * through Draining.
 */
#include "support/board_session.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {
PtySysopOptions SessionOptions(const Board& board, const SessionStart& start, int doorEnd) {
    std::vector<std::string> argv = start.starter;
    argv.push_back(DoorBinary());
    argv.insert(argv.end(), start.arguments.begin(), start.arguments.end());
    std::vector<std::string> environment = start.environment;  // the first of a name counts
    environment.push_back("TERM=linux");
    environment.push_back("TOLVANE_COM1=fd:" + std::to_string(doorEnd) + start.lineOptions);
    return {std::move(argv), std::move(environment), board.Path(), {doorEnd}};
}
}  // namespace

std::function<bool()> Draining(PtySysop& sysop) {
    return [&sysop] {
        sysop.Pump(0);
        return !sysop.WaitForExit(std::chrono::milliseconds(0));
    };
}

SocketPairLine::SocketPairLine(int doorSendBuffer) {
    int ends[2];
    // On failure both ends stay -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    doorEnd = ends[0];
    callerEnd = ends[1];
    if (doorSendBuffer > 0) ::setsockopt(doorEnd, SOL_SOCKET, SO_SNDBUF, &doorSendBuffer, sizeof doorSendBuffer);
}

void SocketPairLine::CloseDoorEnd() {
    if (doorEnd >= 0) ::close(doorEnd);
    doorEnd = -1;
}

// The members are built in the order they are declared, so line_ must stay ahead of sysop and
// caller, which use its descriptors.
BoardSession::BoardSession(const Board& board, const SessionStart& start)
    : line_(start.doorSendBuffer), sysop(SessionOptions(board, start, line_.doorEnd)), caller(line_.callerEnd) {
    line_.CloseDoorEnd();  // only the door's copy may keep the line open
    caller.alongside = Draining(sysop);
}
