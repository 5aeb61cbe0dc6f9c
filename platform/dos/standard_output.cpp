#include "platform/dos/standard_output.h"

#include <unistd.h>

#include <cerrno>

// Loops because write may take only part of the text; an interrupted call is repeated, while
// another failure drops the rest.
void WriteStandardOutput(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // nobody reads it: nothing more to do
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}
