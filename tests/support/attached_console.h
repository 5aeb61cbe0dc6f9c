#pragma once
// A sysop's console attached to a door's node socket as `tolvane --sysop` attaches, without a
// terminal: it says hello (watch), then reads everything the door sends on a thread of its own,
// so it never falls behind, and counts the frames and bytes. The protocol is spoken here by hand
// (a frame is a 4-byte big-endian length, a type byte, the payload), apart from the door's code.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

class AttachedConsole {
public:
    AttachedConsole() = default;
    ~AttachedConsole();
    AttachedConsole(const AttachedConsole&) = delete;
    AttachedConsole& operator=(const AttachedConsole&) = delete;

    // Connects once the socket is there (within timeout) and waits for the door's welcome.
    bool Attach(const std::string& socketPath, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::size_t Frames() const { return frames_; }  // the frames after the welcome
    std::size_t Bytes() const { return bytes_; }    // every byte read, the welcome included

private:
    void ReadUntilStopped();

    int fd_ = -1;
    std::string pending_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> frames_{0};
    std::atomic<std::size_t> bytes_{0};
    std::thread reader_;
};
