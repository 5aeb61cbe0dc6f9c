#pragma once
// TOLVANE_TRANSCRIPT=DIR: each chat as a UTF-8 text file in DIR, named after the node, the
// caller and the chat's start ("node1-JANE_CALLER-20240501-140307.txt"): a head line, one line
// per finished line with its time and speaker, and the chat's end and how it came. The file is
// opened as the log is (a regular file, no link followed) and written without waiting; one that
// cannot be written is named once in the log, and the chat goes on without it.
#include <string_view>

void TranscriptBegins();
void TranscriptLine(std::string_view speaker, std::string_view text);  // the door's letters
// The chat's end, in words; the first one said counts, and the file is closed.
void TranscriptEnds(std::string_view how);
void ResetTranscript();
