#pragma once
// tolvane --replay FILE: an asciicast v2 recording (TOLVANE_RECORD) played back at this terminal,
// at its own pace (a pause longer than two seconds is cut to two), without asciinema. Exit code 0,
// or 1 with a message naming the file and the line that is no recording.
int ReplayRecording(const char* path);
