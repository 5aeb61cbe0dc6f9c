// A caller's keystroke to its echo in the chat, on a TCP socket, for both drivers and a raw and a
// telnet caller, beside the round trip of one byte through the same kind of socket to a cat that
// echoes it (both timed from a ready, waiting process), and the internal driver beside the FOSSIL
// path. The chat needs the sysop to answer the page, so every door here has a sysop's terminal (a
// pty, drained all along); the key pause of 20 ms after every key is part of the door's design
// and of the figure. The doors are brought to their chats side by side (the page rings for
// seconds first), then timed one at a time while the others wait in their chats, asleep.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/door_run.h"

namespace {
constexpr int keystrokes = 40;
constexpr double keyPauseMs = 20;  // the chat's pause after every key
constexpr auto stepWithin = std::chrono::seconds(30);  // the page rings 6 s before the chat

// Times each key from its send to the first byte of its echo.
std::vector<double> EchoTimes(CallerEnd& caller) {
    std::vector<double> times;
    for (int i = 0; i < keystrokes; ++i) {
        const std::string key(1, static_cast<char>('a' + i % 26));
        const std::size_t before = caller.received.size();
        const BenchClock::time_point sent = BenchClock::now();
        if (!caller.Send(key) || !caller.WaitFor(key, std::chrono::seconds(5), before)) break;
        times.push_back(Milliseconds(BenchClock::now() - sent));
    }
    return times;
}

// A door in its chat with a caller, the sysop's terminal drained.
struct ChattingDoor {
    DrainedPty sysop;
    Board board;
    DoorRun run;
    CallerEnd caller;
    bool started = false;
    explicit ChattingDoor(CommPath path) : board(Files(path)) {}
    static BoardFiles Files(CommPath path) {
        BoardFiles files = BoardFilesFor(path);
        files.caller.graphics = "RIP";
        return files;
    }
    ~ChattingDoor() {
        rusage usage{};
        if (started) run.Stop(usage);
    }
};

bool Start(ChattingDoor& door, bool telnet, const std::function<bool()>& drainAll) {
    if (!door.sysop.Ready()) return false;
    DoorStart start;
    start.board = &door.board;
    start.lineOptions = telnet ? ",telnet" : "";
    start.controllingTerminal = door.sysop.Slave();
    door.started = door.run.StartOnLoopback(start, door.caller);
    door.sysop.CloseSlave();
    door.caller.alongside = drainAll;
    return door.started && door.caller.fd >= 0;
}

// Each step for every door before the next step, so that the doors' waits (the page's rings) pass
// side by side.
bool IntoTheChats(std::vector<std::unique_ptr<ChattingDoor>>& doors) {
    for (auto& d : doors)
        if (!d->caller.WaitFor(SourceFile("demo/tolvane.rip"), stepWithin) || !d->caller.Send("p")) return false;
    std::vector<std::size_t> paged;
    for (auto& d : doors) {
        if (!d->caller.WaitFor(SourceFile("demo/page.rip"), stepWithin)) return false;
        paged.push_back(d->caller.received.size());
        d->sysop.Type(" ");  // the sysop answers; the chat starts after the first ring
    }
    for (std::size_t i = 0; i < doors.size(); ++i)
        if (!doors[i]->caller.WaitFor("\x1b[2J", stepWithin, paged[i])) return false;
    return true;
}

std::optional<std::vector<double>> CatEchoes() {
    int doorEnd = -1;
    CallerEnd caller;
    if (!LoopbackConnection(doorEnd, caller.fd)) return std::nullopt;
    DoorRun cat;
    const bool started = cat.StartProgram({"/bin/cat"}, doorEnd, doorEnd);
    ::close(doorEnd);
    std::optional<std::vector<double>> times;
    if (started) times = EchoTimes(caller);
    caller.HangUp();
    rusage usage{};
    int status = 0;
    cat.Wait(std::chrono::seconds(5), usage, status);
    if (times && times->size() != static_cast<std::size_t>(keystrokes)) return std::nullopt;
    return times;
}
}  // namespace

int main() {
    const std::optional<std::vector<double>> cat = CatEchoes();
    if (!cat) {
        std::fprintf(stderr, "cat's echo did not come back\n");
        return 1;
    }
    const double catMs = Median(*cat);
    int failed = 0;
    struct Case {
        bool telnet;
        CommPath path;
    };
    std::vector<Case> cases;
    std::vector<std::unique_ptr<ChattingDoor>> doors;
    for (const bool telnet : {false, true})
        for (const CommPath path : {CommPath::fossil, CommPath::uart}) {
            cases.push_back({telnet, path});
            doors.push_back(std::make_unique<ChattingDoor>(path));
        }
    const auto drainAll = [&doors] {
        for (auto& d : doors) d->sysop.Drain();
        return true;
    };
    bool chatting = true;
    for (std::size_t i = 0; i < doors.size(); ++i) chatting = Start(*doors[i], cases[i].telnet, drainAll) && chatting;
    chatting = chatting && IntoTheChats(doors);
    double fossilMs = 0;  // the FOSSIL figure of the same kind of caller, before its UART case
    for (std::size_t i = 0; i < doors.size(); ++i) {
        const bool telnet = cases[i].telnet;
        const CommPath path = cases[i].path;
        if (path == CommPath::fossil) fossilMs = 0;
        std::optional<std::vector<double>> door;
        if (chatting) door = EchoTimes(doors[i]->caller);
        if (!door || door->size() != static_cast<std::size_t>(keystrokes)) {
            std::fprintf(stderr, "echo: %s failed\n", CaseName(path, telnet, true).c_str());
            ++failed;
            continue;
        }
        Row row;
        row.what = "caller keystroke to echo in the chat (median of " + std::to_string(keystrokes) + "), " +
                   CaseName(path, telnet, true);
        row.goal = "within 1 ms of the " + FigureText(keyPauseMs, "ms") + " key pause";
        row.gates = true;
        row.value = Median(*door);
        row.met = row.value <= keyPauseMs + 1;
        row.unit = "ms";
        row.aside = "worst " + FigureText(*std::max_element(door->begin(), door->end()), "ms");
        row.baselineWhat = "cat echoing, same socket";
        row.baseline = catMs;
        if (!Report(row)) ++failed;
        if (path == CommPath::fossil) {
            fossilMs = row.value;
        } else if (fossilMs > 0) {
            Row against;
            against.what = std::string("keystroke to echo, UART against FOSSIL, ") + (telnet ? "telnet" : "raw");
            against.goal = "within 1 ms of FOSSIL";
            against.gates = true;
            against.value = row.value;
            against.met = row.value <= fossilMs + 1;
            against.unit = "ms";
            against.baselineWhat = "FOSSIL";
            against.baseline = fossilMs;
            if (!Report(against)) ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
