#pragma once
// Tests of the caller's line: TOLVANE_COMn set for the test only, and the caller's end of a
// socket pair or a loopback connection, read and written without blocking.
#include <string>
#include <vector>

#include "support/door_test.h"

struct LineTest : DoorTest {
    void TearDown() override;

    void SetLine(int comPort, const std::string& value);
    // A socket pair whose door end is COMn as fd:N (with suffix, e.g. ",telnet"); answers the
    // caller's end. Both ends are closed at tear-down.
    int CallerPair(int comPort, const std::string& suffix = "");
    int DoorEnd() const { return doorEnd_; }
    // Keeps a descriptor of the test's to close at tear-down.
    int Keep(int fd);

private:
    std::vector<int> descriptors_;
    int doorEnd_ = -1;
};

// What the caller's end has received so far (never waits).
std::string ReadWaiting(int fd);
void WriteAll(int fd, const std::string& bytes);
// A loopback TCP listener on a free port, and a blocking call to a loopback port.
int ListenOnLoopback(int& port);
int CallLoopback(int port);
void SetSendBuffer(int fd, int bytes);
