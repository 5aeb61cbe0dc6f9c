/*
 * Reads screen files whole, checks their bytes and reports what was found as text. CheckScreen
 * gathers the format findings and, unless only the format is asked for, the door's, then sorts
 * them; RefusesScreen decides whether they fail the screen. Two callers share this path:
 * RunScreenCheck prints all findings of several files and answers an exit code, while
 * ScreenFileProblem checks one file against both halves and answers a single line, empty when
 * nothing is wrong.
 */
#include "rip/screen_check.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/standard_output.h"
#include "rip/door_limits.h"
#include "rip/format_check.h"
#include "rip/rip_session.h"

namespace {
constexpr std::size_t maxScreenBytes = 1 << 20;  // far above any screen; a bigger file is no screen
constexpr int exitPassed = 0, exitFindings = 1, exitUnreadable = 2;

constexpr std::string_view usage =
    "Usage: tolvane --check-screen [--format] FILE...\n"
    "Checks RIPscrip screens: the RIPscrip 1.54 format, and the door's own limits\n"
    "(left out with --format, for art made for other boards; there, what a terminal\n"
    "clips or ignores is a warning only).\n";

// Format findings come before door findings wherever they stand; within a half, line and then
// column decide. Two at the same place count as equal.
bool Earlier(const RipFinding& a, const RipFinding& b) {
    if (a.half != b.half) return a.half == RipHalf::Format;
    if (a.at.line != b.at.line) return a.at.line < b.at.line;
    return a.at.column < b.at.column;
}

// The whole file, or false when it cannot be read or is too big to be a screen.
bool ReadScreen(std::string_view name, std::string& bytes, std::string& why) {
    DosFile file;
    if (!DosOpenRead(file, name)) {
        why = "cannot be opened";
        return false;
    }
    char block[4096];
    // A block that comes back short ends the file, so one of exactly 8192 bytes takes a third read
    // that gets nothing. The size is tested after each block, so at most one block beyond the
    // limit is held; exactly 1 MiB still passes.
    for (;;) {
        const std::size_t got = DosRead(file, block, sizeof block);
        bytes.append(block, got);
        if (bytes.size() > maxScreenBytes) {
            why = "is larger than 1 MiB, too large for a screen";
            break;
        }
        if (got < sizeof block) break;
    }
    const bool failed = DosReadFailed(file);
    DosClose(file);
    if (failed) why = "cannot be read";
    // Success is told by why staying empty, so the caller must pass it in empty.
    return why.empty();
}

}  // namespace

std::vector<RipFinding> CheckScreen(std::string_view bytes, std::string_view fileName, bool formatOnly) {
    const RipScreen screen = ReadRipScreen(bytes);
    std::vector<RipFinding> findings = screen.findings;
    if (!formatOnly) {
        const std::vector<RipFinding> door = CheckDoorLimits(bytes, screen, RoleOfScreenName(fileName));
        findings.insert(findings.end(), door.begin(), door.end());
    }
    // Stable, so findings at the same place keep the order in which the checks made them.
    std::stable_sort(findings.begin(), findings.end(), Earlier);
    return findings;
}

// A finding may quote the file's bytes: its control codes are spelt out, so that a broken or
// hostile screen sends nothing to the sysop's terminal but words.
std::string DescribeFinding(std::string_view fileName, const RipFinding& finding) {
    return std::string(fileName) + ":" + std::to_string(finding.at.line) + ":" + std::to_string(finding.at.column) +
           (finding.half == RipHalf::Format ? ": format: " : ": door: ") + (finding.warning ? "warning: " : "") +
           VisibleBytes(finding.message) + "\n";
}

// With the door's limits in force even a warning refuses the screen; with the format alone, only a
// finding that is no warning does.
bool RefusesScreen(const std::vector<RipFinding>& findings, bool formatOnly) {
    return std::ranges::any_of(findings, [formatOnly](const RipFinding& f) { return !formatOnly || !f.warning; });
}

std::string ScreenFileProblem(std::string_view fileName) {
    std::string bytes, why;
    if (!ReadScreen(fileName, bytes, why)) return std::string(fileName) + ": " + why;
    const std::vector<RipFinding> findings = CheckScreen(bytes, fileName, false);
    if (!RefusesScreen(findings, false)) return "";
    // A refused screen has at least one finding, so front() exists, and the sort makes it the
    // earliest format finding if there is one.
    std::string first = DescribeFinding(fileName, findings.front());
    first.pop_back();  // its line end
    if (findings.size() > 1) first += " (and " + std::to_string(findings.size() - 1) + " more: tolvane --check-screen)";
    return first;
}

int RunScreenCheck(int argc, char** argv) {
    // --format stands anywhere among the files, as the requests do on the command line.
    constexpr std::string_view formatSwitch = "--format";
    std::vector<std::string_view> names(argv, argv + argc);
    const bool formatOnly = std::erase(names, formatSwitch) > 0;
    if (names.empty()) {
        WriteStandardOutput(usage);
        return exitUnreadable;
    }
    int exitCode = exitPassed;
    for (const std::string_view name : names) {
        std::string bytes, why;
        if (!ReadScreen(name, bytes, why)) {
            WriteStandardOutput(std::string(name) + ": " + why + "\n");
            exitCode = exitUnreadable;
            continue;
        }
        const std::vector<RipFinding> findings = CheckScreen(bytes, name, formatOnly);
        for (const RipFinding& finding : findings) WriteStandardOutput(DescribeFinding(name, finding));
        // An unreadable file outranks findings: exit code 1 replaces only 0, so a refused screen
        // after a missing file still leaves 2. Warnings printed above do not prevent the valid
        // line under --format.
        if (!RefusesScreen(findings, formatOnly))
            WriteStandardOutput(std::string(name) +
                                (formatOnly ? ": valid RIPscrip 1.54\n" : ": valid RIPscrip 1.54 within the door's limits\n"));
        else if (exitCode == exitPassed)
            exitCode = exitFindings;
    }
    return exitCode;
}
