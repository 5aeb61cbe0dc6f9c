#pragma once
// TOLVANE_RECORD=DIR: the session for support and replay, as asciicast v2 files (what
// `asciinema play` plays, and `tolvane --replay`). tolvane-<date>-<time>-<pid>.cast is the sysop's
// local screen as the sysop saw it: its changed rows as ANSI, at most every 50 ms. Beside it,
// ...-caller.cast holds the bytes sent to the caller with their times (the PC's letters as
// UTF-8). Opened as the log is; a file that cannot be written is noted once, and the door goes on.
#include <cstddef>
#include <cstdint>

void SessionRecordStart();
void SessionRecordCallerBytes(const std::uint8_t* bytes, std::size_t size);
void SessionRecordStop();
