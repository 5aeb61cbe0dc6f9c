/*
 * Records a session into two files, one of screen frames and one of the caller's bytes. Once
 * started, a host poller compares the screen's change count with that of the last frame and writes
 * the rows that differ, while the caller's bytes are written as they are handed in. Both kinds
 * become events timed from one shared start, so the two files line up. The state is file-wide, so
 * there is one recording at a time, and stopping writes a last frame before it closes the files.
 */
#include "platform/host/session_record.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/base/cp437.h"
#include "platform/base/utf8.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/host_notes.h"
#include "platform/dos/text_screen.h"
#include "platform/host/host_pollers.h"

namespace {
constexpr std::uint64_t frameIntervalUs = 50'000;
// The ANSI colour number of each PC colour 0..7 (the PC has blue where ANSI has red).
constexpr std::array<int, 8> ansiOfPcColour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::size_t cellCount = static_cast<std::size_t>(screenColumns) * screenLines;

struct Recording {
    DosFile file;
    std::string path;
    // True from a successful open until the first failed write or the stop; the other functions go
    // by this and not by the file.
    bool writing = false;
};
Recording screenFile, callerFile;
std::uint64_t startUs = 0;
std::uint64_t lastFrameUs = 0;
// The change count at the last frame. All ones stands for no frame yet, so the first pump draws
// even a screen nobody has touched.
std::uint64_t framedChanges = ~0ull;
// The cells as last recorded, row after row; they mean nothing until anyFrame is true.
std::array<ScreenCell, cellCount> shown{};
bool anyFrame = false;

std::string Json(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\r' || c == '\n' || c == '\t' || c == '\b') {
            out += '\\';
            out += c == '\r' ? 'r' : c == '\n' ? 'n' : c == '\t' ? 't' : 'b';
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void Write(Recording& r, const std::string& line) {
    if (!r.writing) return;
    std::string reason;
    if (DosWrite(r.file, line, reason)) return;
    // Later writes now return at the top, so the failure is noted once; the file itself stays open
    // until the stop.
    r.writing = false;
    PostHostNote("TOLVANE_RECORD: " + r.path + " cannot be written (" + reason + "); the door goes on without it");
}

void Event(Recording& r, const std::string& data) {
    char time[32];
    // Seconds since the start, to the microsecond: 1234567 us gives 1.234567.
    std::snprintf(time, sizeof time, "%.6f", static_cast<double>(MonotonicUs() - startUs) / 1e6);
    Write(r, "[" + std::string(time) + ", \"o\", " + Json(data) + "]\n");
}

bool Open(Recording& r, const std::string& path, const char* title) {
    r.path = path;
    std::string reason;
    if (!HostOpenAppend(r.file, path, reason)) {
        PostHostNote("TOLVANE_RECORD: " + HostFullPath(path) + " cannot be written (" + reason + "); not recorded");
        return false;
    }
    r.writing = true;
    // The header has to be the file's first line, before any event. If writing it fails, Open
    // still returns true but writing is already false.
    Write(r, "{\"version\": 2, \"width\": " + std::to_string(screenColumns) + ", \"height\": " +
                 std::to_string(screenLines) + ", \"timestamp\": " + std::to_string(std::time(nullptr)) +
                 ", \"title\": " + Json(title) + "}\n");
    return true;
}

// The leading 0 clears bold and blink left by the cell before. 0x1F, bright white on blue, gives
// 0;1;37;44: foreground 15 is bold plus colour 7, and background 1 maps to ANSI 4.
std::string Attribute(std::uint8_t attribute) {
    const int foreground = attribute & 0x0F, background = (attribute >> 4) & 0x07;
    return "\x1b[0;" + std::string(foreground >= 8 ? "1;" : "") + std::string((attribute & 0x80) != 0 ? "5;" : "") +
           std::to_string(30 + ansiOfPcColour[foreground & 7]) + ";" + std::to_string(40 + ansiOfPcColour[background]) + "m";
}

// The rows that changed since the last frame, as ANSI, and where the cursor stands.
void Frame() {
    // Count and time move on even when no cell turns out to differ; the event then holds only the
    // cursor's place and visibility.
    framedChanges = ScreenChangeCount();
    lastFrameUs = MonotonicUs();
    std::string frame = anyFrame ? "" : "\x1b[0m\x1b[2J";
    for (int row = 1; row <= screenLines; ++row) {
        // Before the first frame there is nothing to compare with, so every row is written.
        bool changed = !anyFrame;
        for (int column = 1; column <= screenColumns && !changed; ++column) {
            const ScreenCell cell = ScreenCellAt(column, row);
            const ScreenCell& before = shown[static_cast<std::size_t>((row - 1) * screenColumns + column - 1)];
            changed = cell.character != before.character || cell.attribute != before.attribute;
        }
        if (!changed) continue;
        frame += "\x1b[" + std::to_string(row) + ";1H";
        // No attribute equals -1, so each written row opens with its own colours and does not
        // depend on the row before it.
        int attribute = -1;
        for (int column = 1; column <= screenColumns; ++column) {
            const ScreenCell cell = ScreenCellAt(column, row);
            shown[static_cast<std::size_t>((row - 1) * screenColumns + column - 1)] = cell;
            if (cell.attribute != attribute) frame += Attribute(cell.attribute);
            attribute = cell.attribute;
            AppendUtf8(frame, cp437ToUnicode[cell.character]);
        }
    }
    anyFrame = true;
    frame += "\x1b[" + std::to_string(CursorY()) + ";" + std::to_string(CursorX()) + "H";
    frame += CursorHidden() ? "\x1b[?25l" : "\x1b[?25h";
    Event(screenFile, frame);
}

// The idle flag is ignored, so the interval holds then too. Changes that come sooner are merged
// into the next frame.
void Pump(bool) {
    if (screenFile.writing && ScreenChangeCount() != framedChanges && MonotonicUs() - lastFrameUs >= frameIntervalUs)
        Frame();
}
}  // namespace

void SessionRecordStart() {
    const char* directory = std::getenv("TOLVANE_RECORD");
    if (directory == nullptr || *directory == '\0') return;
    std::uint16_t year, month, day, hour, minute, second, hundredths;
    GetClockDate(year, month, day);
    GetClockTime(hour, minute, second, hundredths);
    char stamp[48];
    // For example 20240703-140509-812; the process number keeps apart doors that start in the same
    // second.
    std::snprintf(stamp, sizeof stamp, "%04u%02u%02u-%02u%02u%02u-%ld", unsigned{year}, unsigned{month}, unsigned{day},
                  unsigned{hour}, unsigned{minute}, unsigned{second}, static_cast<long>(::getpid()));
    const std::string base = std::string(directory) + "/tolvane-" + stamp;
    startUs = MonotonicUs();
    anyFrame = false;
    framedChanges = ~0ull;
    // Each file may fail without stopping the other. Only the screen needs the poller, since the
    // caller's bytes are handed in.
    if (Open(screenFile, base + ".cast", "tolvane: the sysop's screen")) ConnectHostPoller({.collect = nullptr, .pump = &Pump});
    Open(callerFile, base + "-caller.cast", "tolvane: the bytes sent to the caller");
}

void SessionRecordCallerBytes(const std::uint8_t* bytes, std::size_t size) {
    if (!callerFile.writing) return;
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // ASCII, control codes included, stays as it is so that escape sequences still work on
        // replay. Higher bytes are letters of code page 437: 0x82 becomes é, two bytes in UTF-8.
        if (bytes[i] < 0x80)
            text.push_back(static_cast<char>(bytes[i]));
        else
            AppendUtf8(text, cp437ToUnicode[bytes[i]]);
    }
    Event(callerFile, text);
}

void SessionRecordStop() {
    // Frame must come before writing is cleared below, and it does not wait for the interval.
    if (screenFile.writing && ScreenChangeCount() != framedChanges) Frame();  // the last words of the exit path
    DisconnectHostPoller(&Pump);
    for (Recording* r : {&screenFile, &callerFile}) {
        DosClose(r->file);
        r->writing = false;
    }
}
