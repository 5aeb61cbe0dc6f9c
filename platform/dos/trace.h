#pragma once
// The trace for a sysop or developer chasing a fault. TOLVANE_TRACE names what is traced, words
// separated by commas: "ports" (every IN and OUT), "irq" (interrupt lines at the controllers,
// vectors delivered, ends of interrupt), "lines" (the caller's lines: opened, carrier lost and
// why, stalls, bytes moved per pump), or "all". Each event is one line, "<program clock in ms>
// <kind> <details>", appended in batches to TOLVANE_TRACE_FILE (a regular file only), else to
// standard error. Writing never waits: a batch that cannot go is dropped, and the next one that
// goes says how many lines were lost. Off, an event costs one branch.
#include <cstdint>

enum class TraceKind : std::uint8_t { Port = 1, Irq = 2, Line = 4 };

namespace trace_detail {
extern std::uint8_t tracedKinds;
}
inline bool Tracing(TraceKind kind) { return (trace_detail::tracedKinds & static_cast<std::uint8_t>(kind)) != 0; }

// One event, its details as printf formats them. Only called when Tracing(kind).
void Trace(TraceKind kind, const char* format, ...) __attribute__((format(printf, 2, 3), cold));

// Reads the two variables. A word it does not know is refused on standard error (and noted for
// the door's log), once; the words it knows still count.
void StartTrace();
// Writes what waits, closes the trace file, traces nothing more.
void StopTrace();
