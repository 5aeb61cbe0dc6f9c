/*
 * Keeps a chat's text in a file of its own when the environment names a directory for it, and does
 * nothing otherwise. TranscriptBegins opens the file and writes the head line, TranscriptLine adds
 * one line for each call, and TranscriptEnds writes the last line and closes the file. All of them
 * go through Write, which drops its text unless writing is true, so a caller need not know whether
 * a transcript is kept or has failed.
 */
#include "door/chat_transcript.h"

#include <cstdio>
#include <string>

#include "platform/base/host_text.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/parameters.h"
#include "runtime/door_log.h"
#include "runtime/door_state.h"

namespace {
constexpr std::string_view transcriptVariable = "TOLVANE_TRANSCRIPT";

DosFile file;
std::string path;
bool writing = false;

// The format must take six unsigned numbers, year to second in that order, and give at most 31
// characters, or the end is cut off.
std::string Clock(const char* format) {
    std::uint16_t year, month, day, hour, minute, second, hundredths;
    GetClockDate(year, month, day);
    GetClockTime(hour, minute, second, hundredths);
    char text[32];
    std::snprintf(text, sizeof text, format, unsigned{year}, unsigned{month}, unsigned{day}, unsigned{hour},
                  unsigned{minute}, unsigned{second});
    return text;
}
std::string TimeOfDay() {
    std::uint16_t hour, minute, second, hundredths;
    GetClockTime(hour, minute, second, hundredths);
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{hour}, unsigned{minute}, unsigned{second});
    return text;
}

std::string CallerName() { return door.userFirstName.str() + (door.userLastName.empty() ? "" : " " + door.userLastName.str()); }

// The caller's name as a part of a file name: letters and digits, every other character '_'.
std::string FileNamePart(std::string_view name) {
    std::string part;
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        part.push_back(plain ? c : '_');
    }
    // Each character yields exactly one, so part is empty only for an empty name; "AL 2/B" becomes
    // "AL_2_B", and no '/' of a name reaches the path.
    return part.empty() ? "caller" : part;
}

void Write(const std::string& text) {
    if (!writing) return;
    std::string reason;
    if (DosWrite(file, text, reason)) return;
    writing = false;  // reported once; the chat goes on
    LogEvent("transcript " + path + " cannot be written (" + reason + "); the chat goes on without it");
}
}  // namespace

void TranscriptBegins() {
    ResetTranscript();
    const std::string directory = GetEnvironment(std::string(transcriptVariable));
    if (directory.empty()) return;
    path = directory + (directory.back() == '/' ? "" : "/") + "node" + std::to_string(door.nodeNumber) + "-" +
           FileNamePart(CallerName()) + "-" + Clock("%04u%02u%02u-%02u%02u%02u") + ".txt";
    std::string reason;
    if (!HostOpenAppend(file, path, reason)) {
        LogEvent("transcript " + HostFullPath(path) + " cannot be written (" + reason + "); the chat goes on without it");
        return;
    }
    // Set before the head line, which Write would drop otherwise.
    writing = true;
    Write("Chat on node " + std::to_string(door.nodeNumber) + " with " + HostText(CallerName()) + ", " +
          Clock("%04u-%02u-%02u %02u:%02u:%02u") + "\n");
}

void TranscriptLine(std::string_view speaker, std::string_view text) {
    Write(TimeOfDay() + " " + HostText(speaker) + ": " + HostText(text) + "\n");
}

void TranscriptEnds(std::string_view how) {
    Write(TimeOfDay() + " the chat ended: " + HostSafeText(how) + "\n");
    // This clears writing, so a second call's line is dropped.
    ResetTranscript();
}

void ResetTranscript() {
    DosClose(file);
    writing = false;
}
