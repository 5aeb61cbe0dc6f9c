// Instructions per screen byte, counted by callgrind over the whole door process: a session that
// shows a 64 KiB screen file minus one that shows an empty one, divided by the bytes between them,
// for each driver (raw socket caller, no sysop's terminal), an ANSI text screen and a RIP one.
// The baseline is cat sending the same file, counted the same way. Skipped (with a note) when
// valgrind is not installed.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/screen_session.h"

namespace {
constexpr std::size_t screenBytes = 64 * 1024;
const char* const valgrind = "/usr/bin/valgrind";

// The instructions callgrind counted in its output file ("summary: N").
std::optional<double> Instructions(const std::string& outFile) {
    std::ifstream in(outFile);
    std::string word;
    while (in >> word)
        if (word == "summary:" || word == "totals:") {
            double count = 0;
            if (in >> count) return count;
        }
    return std::nullopt;
}

// The goals: the FOSSIL path's and the internal UART's ANSI text, the FOSSIL path's RIP screens.
std::optional<double> Goal(ScreenKind kind, CommPath path) {
    if (path == CommPath::fossil) return kind == ScreenKind::rip ? 200 : 150;
    if (kind == ScreenKind::ansiText) return 900;
    return std::nullopt;
}

std::optional<double> CountedRun(const std::string& screen, CommPath path, const std::string& scratch,
                                 const std::string& name) {
    const std::string outFile = scratch + "/callgrind." + name + "." + CommPathName(path);
    std::filesystem::remove(outFile);
    ScreenCase how;
    how.path = path;
    how.wrapper = {valgrind, "--tool=callgrind", "--callgrind-out-file=" + outFile};
    how.within = std::chrono::seconds(120);
    if (!DoorShowsScreen(screen, how)) return std::nullopt;
    return Instructions(outFile);
}

std::optional<double> CatInstructions(const std::string& screen, const std::string& scratch) {
    const std::string file = scratch + "/screen.rip", outFile = scratch + "/cat.out";
    std::ofstream(file, std::ios::binary) << screen;
    DoorRun cat;
    if (!cat.StartProgram({valgrind, "--tool=callgrind", "--callgrind-out-file=" + outFile, "/bin/cat", file}, -1, -1))
        return std::nullopt;
    rusage usage{};
    int status = 0;
    if (!cat.Wait(std::chrono::seconds(60), usage, status)) return std::nullopt;
    return Instructions(outFile);
}
}  // namespace

// With a directory as its argument, the callgrind files stay there for callgrind_annotate.
int main(int argc, char** argv) {
    if (::access(valgrind, X_OK) != 0) {
        std::printf("| instructions per screen byte | | not measured: valgrind is not installed | | | |\n");
        return 0;
    }
    const bool keep = argc > 1;
    std::string scratch = keep ? argv[1] : (std::filesystem::temp_directory_path() / "tolvane-callgrind-XXXXXX").string();
    if (!keep && ::mkdtemp(scratch.data()) == nullptr) return 1;
    int failed = 0;
    for (const ScreenKind kind : {ScreenKind::ansiText, ScreenKind::rip}) {
        const std::string empty = BenchScreen(0, kind), full = BenchScreen(screenBytes, kind);
        const double bytes = static_cast<double>(full.size() - empty.size());
        const std::optional<double> catEmpty = CatInstructions(empty, scratch), catFull = CatInstructions(full, scratch);
        const double catPerByte = catEmpty && catFull ? (*catFull - *catEmpty) / bytes : 0;
        const std::string kindName = kind == ScreenKind::rip ? "rip" : "ansi";
        for (const CommPath path : {CommPath::fossil, CommPath::uart}) {
            const std::optional<double> none = CountedRun(empty, path, scratch, kindName + ".empty"),
                                        all = CountedRun(full, path, scratch, kindName + ".64k");
            if (!none || !all) {
                std::fprintf(stderr, "callgrind: the %s session failed\n", CommPathName(path));
                ++failed;
                continue;
            }
            Row row;
            row.what = std::string("instructions per screen byte, 64 KiB minus empty, ") + ScreenKindName(kind) + ", " +
                       CommPathName(path);
            row.value = (*all - *none) / bytes;
            row.unit = "instr";
            row.baselineWhat = "cat, same bytes";
            row.baseline = catPerByte;
            if (const std::optional<double> goal = Goal(kind, path)) {
                row.goal = "<= " + FigureText(*goal, "instr");
                row.met = row.value <= *goal;
            }
            Report(row);
        }
    }
    if (!keep) std::filesystem::remove_all(scratch);
    return failed == 0 ? 0 : 1;
}
