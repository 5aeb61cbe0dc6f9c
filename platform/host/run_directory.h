#pragma once
// Where running doors offer their consoles: one socket per node, node<N>.sock, in the run
// directory TOLVANE_RUN_DIR, by default $XDG_RUNTIME_DIR/tolvane or else /tmp/tolvane-<uid>.
// The file system guards it: the directory is 0770 and must be the door's user's own and not
// writable by everyone; each socket is 0660.
#include <string>
#include <vector>

std::string RunDirectoryPath();
std::string NodeSocketPath(int node);

// Creates the directory when it is missing and checks who owns it; false, with the reason in
// words, when it may not be used.
bool PrepareRunDirectory(std::string& problem);

// The nodes that have a socket in the run directory (live or stale), in order. A directory that
// is not there has none; one that cannot be read has the reason in words in problem.
std::vector<int> NodesWithSockets(std::string& problem);

// The run directory locked (flock on the directory itself, so no file is left behind) while a
// door chooses its node and makes its socket: two doors starting at once never take one node.
// Taking it waits a bounded time for a door that holds it; released at the end of the scope.
class RunDirectoryLock {
public:
    RunDirectoryLock() = default;
    ~RunDirectoryLock();
    RunDirectoryLock(const RunDirectoryLock&) = delete;
    RunDirectoryLock& operator=(const RunDirectoryLock&) = delete;
    // False, with the reason in words, when the lock could not be had in time.
    bool Take(std::string& problem);

private:
    int fd_ = -1;
};
