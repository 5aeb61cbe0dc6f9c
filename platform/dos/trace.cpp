/*
 * Collects traced events as text lines and writes them in batches to a file or to standard error.
 * StartTrace reads the wanted kinds and the file name from the environment and settles the target
 * before it sets tracedKinds; Trace then adds a line per event, and WriteBatch sends them when the
 * batch is full or old enough. Lines that cannot be written are dropped and counted, and the count
 * is reported ahead of a later batch. StopTrace writes what is left and clears this state.
 */
#include "platform/dos/trace.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/dos/clock.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/host_notes.h"
#include "platform/dos/parameters.h"
#include "platform/dos/ports.h"
#include "platform/dos/standard_error.h"

namespace trace_detail {
// The TraceKind bits in force; 0 means no trace runs.
std::uint8_t tracedKinds = 0;
}

namespace {
constexpr std::string_view traceVariable = "TOLVANE_TRACE";
constexpr std::string_view fileVariable = "TOLVANE_TRACE_FILE";

struct KindName {
    TraceKind kind;
    std::string_view word;  // in TOLVANE_TRACE
    std::string_view shown;  // on the trace's lines
};
// ShownName and KindsOfWord both walk this table, so a new entry is also covered by "all". The
// words named in ParseWords' report are typed there by hand.
constexpr auto kindNames = std::to_array<KindName>({
    {TraceKind::Port, "ports", "port"},
    {TraceKind::Irq, "irq", "irq"},
    {TraceKind::Line, "lines", "line"},
});
constexpr std::string_view everything = "all";

// One batch: at most what a pipe takes in one write without waiting or mixing with other writers.
constexpr std::size_t batchBytes = 4096;
constexpr std::size_t lineBytes = 240;  // an event's line is cut there
// A quiet trace still reaches its reader: a batch goes at the first event this long after the last.
constexpr std::uint64_t batchIntervalMs = 100;

std::string batch;
std::size_t linesInBatch = 0;
std::size_t linesLost = 0;
std::uint64_t lastWriteMs = 0;
bool toFile = false;
DosFile file;

bool WriteOut(std::string_view text) { return toFile ? DosWrite(file, text) : StandardErrorTryWrite(text); }

void WriteBatch() {
    if (batch.empty()) return;
    // Set before the outcome is known: after a failed write too, the next timed try waits the full
    // interval.
    lastWriteMs = MonotonicMs();
    if (linesLost > 0) {
        char note[80];
        std::snprintf(note, sizeof note, "%llu trace %zu lines lost: the trace could not be written\n",
                      static_cast<unsigned long long>(lastWriteMs), linesLost);
        // If the note does not go, the batch is not tried either: with 5 lines lost before and 12
        // waiting, the next note says 17.
        if (!WriteOut(note)) {
            linesLost += linesInBatch;
            linesInBatch = 0;
            batch.clear();
            return;
        }
        linesLost = 0;
    }
    // A batch that went only in part counts as lost in full.
    if (!WriteOut(batch)) linesLost += linesInBatch;
    linesInBatch = 0;
    batch.clear();
}

std::string_view ShownName(TraceKind kind) {
    for (const KindName& k : kindNames)
        if (k.kind == kind) return k.shown;
    return "?";
}

std::uint8_t KindsOfWord(std::string_view word) {
    std::uint8_t kinds = 0;
    for (const KindName& k : kindNames)
        if (word == k.word || word == everything) kinds |= static_cast<std::uint8_t>(k.kind);
    return kinds;
}

// The words of TOLVANE_TRACE as kinds; the first unknown word is refused.
std::uint8_t ParseWords(std::string_view words) {
    std::uint8_t kinds = 0;
    bool refused = false;
    while (!words.empty()) {
        const std::size_t comma = words.find(',');
        const std::string_view word = words.substr(0, comma);
        words = comma == std::string_view::npos ? std::string_view{} : words.substr(comma + 1);
        const std::uint8_t known = KindsOfWord(word);
        kinds |= known;
        // An empty word passes silently and only the first unknown one is reported: "irq,,foo,bar"
        // traces irq, names foo and skips bar without a word.
        if (known != 0 || word.empty() || refused) continue;
        refused = true;
        const std::string report = std::string(traceVariable) + ": \"" + std::string(word) +
                                   "\" is not a trace word (ports, irq, lines, all); it is left out";
        StandardErrorWriteLine(report);
        PostHostNote(report);
    }
    return kinds;
}
}  // namespace

void Trace(TraceKind kind, const char* format, ...) {
    char line[lineBytes];
    const std::uint64_t nowMs = MonotonicMs();
    const std::string_view shown = ShownName(kind);
    int used = std::snprintf(line, sizeof line, "%llu %.*s ", static_cast<unsigned long long>(nowMs),
                             static_cast<int>(shown.size()), shown.data());
    std::va_list details;
    va_start(details, format);
    const int written = std::vsnprintf(line + used, sizeof line - static_cast<std::size_t>(used), format, details);
    va_end(details);
    // vsnprintf returns the length the whole text would have had, so used can exceed the buffer; a
    // negative result leaves just the time and the kind.
    if (written > 0) used += written;
    // A text of 300 is cut to 238, which with its newline makes 239.
    const std::size_t length = std::min(static_cast<std::size_t>(used), sizeof line - 2);
    // Written out before the new line is added, so a batch stays within batchBytes and lines are
    // not split between batches.
    if (batch.size() + length + 1 > batchBytes) WriteBatch();
    batch.append(line, length);
    batch.push_back('\n');
    ++linesInBatch;
    if (nowMs - lastWriteMs >= batchIntervalMs) WriteBatch();
}

void StartTrace() {
    // A trace already running first gets its last batch written to its own target.
    StopTrace();
    const std::uint8_t kinds = ParseWords(GetEnvironment(std::string(traceVariable)));
    if (kinds == 0) return;
    const std::string fileName = GetEnvironment(std::string(fileVariable));
    toFile = !fileName.empty();
    std::string reason;
    if (toFile && !HostOpenAppend(file, fileName, reason)) {
        const std::string report = std::string(fileVariable) + ": " + HostFullPath(fileName) +
                                   " cannot be written (" + reason + "); nothing is traced";
        StandardErrorWriteLine(report);
        PostHostNote(report);
        return;
    }
    if (!toFile && !StandardErrorLeadsSomewhere()) {
        // Lines that would go nowhere for the whole run: the sysop is told where they can go.
        PostHostNote(std::string(traceVariable) + ": standard error is the caller's line or the sysop's screen, so " +
                     "nothing is traced; name a file in " + std::string(fileVariable));
        return;
    }
    batch.reserve(batchBytes);
    lastWriteMs = MonotonicMs();
    // Set only once the target is settled; each early return above leaves it at 0.
    trace_detail::tracedKinds = kinds;
    port_detail::accessesUntilFinish = 1;  // the next access ends through the bus, which traces it
}

void StopTrace() {
    // Must come before the file is closed and toFile cleared, since WriteOut depends on both.
    if (trace_detail::tracedKinds != 0) WriteBatch();
    trace_detail::tracedKinds = 0;
    DosClose(file);
    toFile = false;
    batch.clear();
    linesInBatch = 0;
    linesLost = 0;
}
