// The sysop's console for a door that runs as a board's daemon starts it: no controlling
// terminal, standard input from /dev/null, the caller on a handed socket. `tolvane --sysop` in a
// pseudo-terminal attaches to its node socket, sees what the local screen shows, answers the page
// and chats; `tolvane --nodes` lists the doors. Each test has its own board and run directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/detached_door.h"
#include "support/pty_sysop.h"
#include "support/scratch_directory.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto callerTimeout = 30s;
constexpr auto ringingTimeout = 25s;  // three ring cycles of six seconds, and some
// The caller's name has shell metacharacters: were it ever part of a command's text, a file
// HACKED or SEMI would appear.
constexpr const char* callerFirst = "Rita$(>HACKED);>SEMI";
constexpr const char* shownCaller = "RITA$(>HACKED);>SEMI RIPLEY";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string SourceFile(const std::string& relative) { return ReadFile(std::string(TOLVANE_SOURCE_DIR) + "/" + relative); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The caller's end of the line: keeps everything the door sent.
struct Caller {
    int fd = -1;
    std::string received;

    std::size_t WaitFor(const std::string& text, std::size_t from = 0, Clock::duration timeout = callerTimeout) {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            const std::size_t at = received.find(text, from);
            if (at != std::string::npos) return at;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return std::string::npos;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 50))) <= 0) continue;
            char buffer[65536];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) return std::string::npos;
            received.append(buffer, static_cast<std::size_t>(got));
        }
    }
    void Send(const std::string& bytes) const { ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
};

// A board directory with its own run directory, and the caller's socket pair.
struct Board {
    ScratchDirectory directory;
    int line[2] = {-1, -1};
    Caller caller;

    explicit Board(const std::string& firstName = callerFirst, int node = 1, const std::string& menu = "") {
        directory.Write("tolvane.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\n");
        const std::string lines[20] = {"COM1:", "0", "8", std::to_string(node), "38400", "Y", "Y", "Y", "Y",
                                       firstName + " Ripley", "Bergen", "", "", "", "100", "1", "", "", "60", "GR"};
        std::string doorSys;
        for (const std::string& l : lines) doorSys += l + "\r\n";
        directory.Write("DOOR.SYS", doorSys);
        for (const char* screen : {"tolvane.rip", "page.rip", "tv0.rip", "tv1.rip", "tv2.rip", "sysop.rip"})
            directory.Write(screen, SourceFile(std::string("demo/") + screen));
        if (!menu.empty()) directory.Write("tolvane.rip", menu);
        socketpair(AF_UNIX, SOCK_STREAM, 0, line);
        caller.fd = line[0];
    }
    ~Board() {
        for (int fd : line)
            if (fd >= 0) close(fd);
    }
    std::string Path(const std::string& name = "") const { return directory.Path() + (name.empty() ? "" : "/" + name); }
    std::string RunDirectory() const { return Path("run"); }
    std::string Socket(int node = 1) const { return RunDirectory() + "/node" + std::to_string(node) + ".sock"; }
    std::vector<std::string> Environment(std::vector<std::string> more = {}) const {
        more.push_back("TOLVANE_COM1=fd:" + std::to_string(line[1]));
        more.push_back("TOLVANE_RUN_DIR=" + RunDirectory());
        more.push_back("PATH=/usr/bin:/bin");
        return more;
    }
    // The door started, its copy of the line closed here, the probe answered as a RIP terminal.
    std::unique_ptr<DetachedDoor> StartDoor(std::vector<std::string> more = {}) {
        auto door = std::make_unique<DetachedDoor>(Path(), Environment(std::move(more)), line[1]);
        close(line[1]);
        line[1] = -1;
        return door;
    }
    void AnswerProbe() {
        ASSERT_NE(caller.WaitFor("\x1b[!"), std::string::npos);
        caller.Send("RIPSCRIP015400");
    }
    std::string Log() const { return ReadFile(Path("tolvane.log")); }
};

PtySysopOptions Console(const Board& board, std::vector<std::string> arguments = {"--sysop", "1"}) {
    std::vector<std::string> argv = {TOLVANE_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return {argv, {"TOLVANE_RUN_DIR=" + board.RunDirectory()}, board.Path(), {}};
}

struct Run {
    int exitCode = -1;
    std::string output;
};
// A console command with its output, run to its end (bounded) in a pseudo-terminal.
Run RunConsoleCommand(const Board& board, std::vector<std::string> arguments) {
    PtySysop command(Console(board, std::move(arguments)));
    Run run;
    if (command.WaitForExit(10s)) run.exitCode = command.ExitCode();
    run.output = command.Output();
    return run;
}

// The log's lines without their date and time, each checked to have one in ISO 8601 first.
std::vector<std::string> Transcript(const std::string& log) {
    static const std::regex stamped(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d (.*)$)");
    std::vector<std::string> events;
    for (const std::string& line : Lines(log)) {
        std::smatch match;
        events.push_back(std::regex_match(line, match, stamped) ? match[1].str() : "UNSTAMPED " + line);
    }
    return events;
}

std::string OwnUser() {
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr ? entry->pw_name : "uid " + std::to_string(geteuid());
}

std::string Normalized(std::string event) {
    event = std::regex_replace(event, std::regex(R"(pid \d+)"), "pid N");
    event = std::regex_replace(event, std::regex(R"(after \d+ min \d+ s)"), "after M min S s");
    return event;
}

TEST(SysopConsole, AnAttachedSysopAnswersThePageAndChatsWithADoorThatHasNoTerminal) {
    Board board;
    auto door = board.StartDoor({"TOLVANE_PAGE_COMMAND=printf '%s on node %s\\n' \"$TOLVANE_CALLER\" \"$TOLVANE_NODE\" >> pages.txt; echo paged"});
    ASSERT_TRUE(door->Started());
    board.AnswerProbe();
    ASSERT_NE(board.caller.WaitFor(SourceFile("demo/tolvane.rip")), std::string::npos);
    ASSERT_TRUE(WaitForPath(board.Socket(), 10s));
    struct stat socketInfo {}, directoryInfo {};
    ASSERT_EQ(stat(board.Socket().c_str(), &socketInfo), 0);
    ASSERT_EQ(stat(board.RunDirectory().c_str(), &directoryInfo), 0);
    EXPECT_EQ(socketInfo.st_mode & 0777, 0660u);
    EXPECT_EQ(directoryInfo.st_mode & 0777, 0770u);

    auto sysop = std::make_unique<PtySysop>(Console(board));
    ASSERT_TRUE(sysop->WaitForText("Tolvane - Node 1")) << sysop->ScreenText();
    EXPECT_NE(sysop->RowText(25).find(shownCaller), std::string::npos) << "the status row: " << sysop->RowText(25);

    board.caller.Send("p");
    ASSERT_TRUE(sysop->WaitForText("is requesting you to join him in TOLVANE.")) << sysop->ScreenText();
    ASSERT_TRUE(sysop->WaitFor([&] { return sysop->Bells() > 0; }, 5s)) << "the page rings on the attached terminal";
    sysop->Type(" ");
    ASSERT_TRUE(sysop->WaitForText("Type \"x\" on a blank line to exit TOLVANE.", ringingTimeout)) << sysop->ScreenText();
    const std::size_t chat = board.caller.WaitFor("\x1b[2J");
    ASSERT_NE(chat, std::string::npos);

    board.caller.Send("hello sysop\r");
    ASSERT_TRUE(sysop->WaitForText("hello sysop"));

    // Detached mid-chat, the door chats on; a console attached again sees the chat as it is.
    sysop->Type("\x1d");
    ASSERT_TRUE(sysop->WaitForExit());
    EXPECT_EQ(sysop->ExitCode(), 0);
    EXPECT_NE(sysop->Output().find("detached from node 1; the door runs on"), std::string::npos);
    EXPECT_TRUE(SameTerminalModes(sysop->InitialModes(), sysop->CurrentModes()));
    EXPECT_TRUE(door->Running());
    sysop = std::make_unique<PtySysop>(Console(board));
    ASSERT_TRUE(sysop->WaitForText("hello sysop")) << sysop->ScreenText();

    sysop->Type("hi caller\r");
    ASSERT_NE(board.caller.WaitFor("hi caller\r\n", chat), std::string::npos);
    board.caller.Send("x\r");
    EXPECT_EQ(door->WaitForExit(20s), 0);
    ASSERT_TRUE(sysop->WaitForExit());
    EXPECT_EQ(sysop->ExitCode(), 0);
    EXPECT_NE(sysop->Output().find("the door on node 1 ended: chat over"), std::string::npos) << sysop->Output();
    EXPECT_NE(sysop->ScreenText().find("hi caller"), std::string::npos) << "the last screen stays readable";
    EXPECT_TRUE(SameTerminalModes(sysop->InitialModes(), sysop->CurrentModes()));
    EXPECT_FALSE(sysop->AlternateScreen());

    EXPECT_EQ(ReadFile(board.Path("pages.txt")), std::string(shownCaller) + " on node 1\n") << "run once, the name in its environment";
    EXPECT_FALSE(std::filesystem::exists(board.Path("HACKED")));
    EXPECT_FALSE(std::filesystem::exists(board.Path("SEMI")));
    EXPECT_FALSE(std::filesystem::exists(board.Socket())) << "the door takes its socket away";

    // The whole session, as the sysop reads it in the log.
    const std::string who = std::string("node 1 ") + shownCaller + ": ";
    const std::vector<std::string> expected = {
        who + "start: board DOORSYS, graphics ANSI, 60 minutes",
        who + "console socket " + board.Socket(),
        who + "RIP terminal",
        who + "console attached: " + OwnUser(),
        who + "page",
        who + "page command started (pid N)",
        who + "page command: paged",
        who + "answered at an attached console",
        who + "console detached: " + OwnUser(),
        who + "console attached: " + OwnUser(),
        who + "chat ended after M min S s, 2 lines",
        who + "end: chat over",
    };
    std::vector<std::string> events;
    for (const std::string& event : Transcript(board.Log())) events.push_back(Normalized(event));
    EXPECT_EQ(events, expected) << board.Log();
}
}  // namespace
