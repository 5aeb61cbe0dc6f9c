// The sysop's console for a door that runs as a board's daemon starts it: no controlling
// terminal, standard input from /dev/null, the caller on a handed socket. `tolvane --sysop` in a
// pseudo-terminal attaches to its node socket, sees what the local screen shows, answers the page
// and chats; `tolvane --nodes` lists the doors. Each test has its own board and run directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/board_session.h"
#include "support/door_run.h"
#include "support/pty_sysop.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto ringingTimeout = 25s;  // three ring cycles of six seconds, and some
// The caller's name has shell metacharacters: were it ever part of a command's text, a file
// HACKED or SEMI would appear.
constexpr const char* callerFirst = "Rita$(>HACKED);>SEMI";
// The name from the drop file, first name and surname, as the door shows it: in capitals, with the
// metacharacters unchanged.
constexpr const char* shownCaller = "RITA$(>HACKED);>SEMI RIPLEY";

// A file that is missing or cannot be opened gives an empty string, so the comparison in the test
// fails and no exception is thrown.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A newline at the very end adds no empty last line: "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The surname is fixed here, so a first name of "Ada" is looked for as ADA RIPLEY on the screens
// and in the node list.
BoardFiles ConsoleBoardFiles(const std::string& firstName, int node, const std::string& menu) {
    BoardFiles files;
    files.caller.baud = "0";
    files.caller.name = firstName + " Ripley";
    files.caller.city = "Bergen";
    files.caller.node = std::to_string(node);
    files.menu = menu;
    return files;
}

// A board directory with its own run directory, and the caller's socket pair.
struct ConsoleBoard {
    // The order of these members matters: they are built as declared, and caller takes its
    // descriptor from line, which must exist by then.
    Board directory;
    SocketPairLine line;
    CallerEnd caller{line.callerEnd};

    explicit ConsoleBoard(const std::string& firstName = callerFirst, int node = 1, const std::string& menu = "")
        : directory(ConsoleBoardFiles(firstName, node, menu)) {}
    std::string Path(const std::string& name = "") const { return directory.Path() + (name.empty() ? "" : "/" + name); }
    std::string RunDirectory() const { return Path("run"); }
    std::string Socket(int node = 1) const { return RunDirectory() + "/node" + std::to_string(node) + ".sock"; }
    std::vector<std::string> Environment(std::vector<std::string> more = {}) const {
        more.push_back("TOLVANE_COM1=fd:" + std::to_string(line.doorEnd));
        more.push_back("TOLVANE_RUN_DIR=" + RunDirectory());
        return more;
    }
    // The door started as a board's daemon starts it, its copy of the line closed here.
    std::unique_ptr<DoorRun> StartDoor(std::vector<std::string> more = {}) {
        auto door = std::make_unique<DoorRun>();
        DoorStart start;
        start.board = &directory;
        start.line = line.doorEnd;
        start.environment = std::move(more);
        start.environment.push_back("TOLVANE_RUN_DIR=" + RunDirectory());
        door->Start(start);
        line.CloseDoorEnd();
        return door;
    }
    // The probe answered as a RIP terminal answers it.
    void AnswerProbe() {
        ASSERT_TRUE(caller.WaitFor("\x1b[!"));
        caller.Send("RIPSCRIP015400");
    }
    std::string Log() const { return ReadFile(Path("tolvane.log")); }
    // The door at its menu with its console socket ready; nothing when it did not get there.
    std::unique_ptr<DoorRun> StartDoorAtTheMenu();
};

// The run directory's socket for node appears (the door is ready for consoles) within timeout.
bool WaitForPath(const std::string& path, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    struct stat info {};
    // The path is looked for before the clock is, so one that exists already succeeds even with a
    // timeout of zero. It is the name alone that counts, not whether anyone listens on the socket.
    while (::stat(path.c_str(), &info) != 0) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::unique_ptr<DoorRun> ConsoleBoard::StartDoorAtTheMenu() {
    auto door = StartDoor();
    AnswerProbe();
    if (!caller.WaitFor(SourceFile("demo/tolvane.rip")) || !WaitForPath(Socket(), 10s)) {
        ADD_FAILURE() << "the door did not reach its menu with a console\n" << Log();
        return nullptr;
    }
    return door;
}

PtySysopOptions Console(const ConsoleBoard& board, std::vector<std::string> arguments = {"--sysop", "1"}) {
    std::vector<std::string> argv = {TOLVANE_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The last, empty list hands no descriptor down: a console has no part of the caller's line
    // and finds its door through the run directory alone.
    return {argv, {"TOLVANE_RUN_DIR=" + board.RunDirectory()}, board.Path(), {}};
}

// The exit code stays -1 when the command has not ended in time, a value that no test expects. The
// output up to then is still returned and can be shown with the failure.
struct CommandRun {
    int exitCode = -1;
    std::string output;
};
// A console command with its output, run to its end (bounded) in a pseudo-terminal.
CommandRun RunConsoleCommand(const ConsoleBoard& board, std::vector<std::string> arguments) {
    PtySysop command(Console(board, std::move(arguments)));
    CommandRun run;
    if (command.WaitForExit(10s)) run.exitCode = command.ExitCode();
    run.output = command.Output();
    return run;
}

// The log's lines without their date and time, each checked to have one in ISO 8601 first.
std::vector<std::string> Transcript(const std::string& log) {
    // Compiled once for all calls. A line without a stamp is kept and marked UNSTAMPED, so it
    // differs from any expected event and shows up in the failure instead of dropping out of the
    // comparison.
    static const std::regex stamped(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d (.*)$)");
    std::vector<std::string> events;
    for (const std::string& line : Lines(log)) {
        std::smatch match;
        events.push_back(std::regex_match(line, match, stamped) ? match[1].str() : "UNSTAMPED " + line);
    }
    return events;
}

// The effective user, as the door's log is expected to name whoever attaches. A user without an
// entry in the password database, as can happen in a container, is written by number: "uid 1000".
std::string OwnUser() {
    const passwd* entry = getpwuid(geteuid());
    return entry != nullptr ? entry->pw_name : "uid " + std::to_string(geteuid());
}

// Takes out what differs from run to run. "page command started (pid 4711)" becomes "(pid N)" and
// "after 0 min 7 s, 2 lines" becomes "after M min S s, 2 lines": the count of chat lines is kept
// and still compared.
std::string Normalized(std::string event) {
    event = std::regex_replace(event, std::regex(R"(pid \d+)"), "pid N");
    event = std::regex_replace(event, std::regex(R"(after \d+ min \d+ s)"), "after M min S s");
    return event;
}

TEST(SysopConsole, AnAttachedSysopAnswersThePageAndChatsWithADoorThatHasNoTerminal) {
    ConsoleBoard board;
    auto door = board.StartDoor({"TOLVANE_PAGE_COMMAND=printf '%s %s on node %s\\n' \"$TOLVANE_EVENT\" \"$TOLVANE_CALLER\" \"$TOLVANE_NODE\" >> pages.txt; "
                                 "if [ \"$TOLVANE_EVENT\" = page ]; then echo paged; fi"});
    ASSERT_TRUE(door->Started());
    board.AnswerProbe();
    ASSERT_TRUE(board.caller.WaitFor(SourceFile("demo/tolvane.rip")));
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
    ASSERT_TRUE(board.caller.WaitFor("\x1b[2J"));
    const std::size_t chat = board.caller.At("\x1b[2J");
    ASSERT_NE(chat, std::string::npos);

    board.caller.Send("hello sysop\r");
    ASSERT_TRUE(sysop->WaitForText("hello sysop"));

    // Detached mid-chat, the door chats on; a console attached again, from a window too small for
    // the screen, sees the chat as it is, says the window is small and keeps the status row.
    sysop->Type("\x1d");
    ASSERT_TRUE(sysop->WaitForExit());
    EXPECT_EQ(sysop->ExitCode(), 0);
    EXPECT_NE(sysop->Output().find("detached from node 1; the door runs on"), std::string::npos);
    EXPECT_TRUE(SameTerminalModes(sysop->InitialModes(), sysop->CurrentModes()));
    EXPECT_TRUE(door->Running());
    PtySysopOptions smallWindow = Console(board);
    smallWindow.rows = 20;
    smallWindow.columns = 60;
    sysop = std::make_unique<PtySysop>(smallWindow);
    ASSERT_TRUE(sysop->WaitForText("hello sysop")) << sysop->ScreenText();
    EXPECT_EQ(sysop->RowText(1).substr(0, 25), "Too small, 60x20 < 80x25:") << sysop->ScreenText();
    EXPECT_EQ(sysop->RowText(20).find(shownCaller), 0u) << "the status row: " << sysop->RowText(20);

    sysop->Type("hi caller\r");
    ASSERT_TRUE(board.caller.WaitFor("hi caller\r\n", CallerEnd::defaultTimeout, chat));
    board.caller.Send("x\r");
    EXPECT_EQ(door->WaitForExit(20s), 0);
    ASSERT_TRUE(sysop->WaitForExit());
    EXPECT_EQ(sysop->ExitCode(), 0);
    EXPECT_NE(sysop->Output().find("the door on node 1 ended: chat over"), std::string::npos) << sysop->Output();
    EXPECT_NE(sysop->ScreenText().find("hi caller"), std::string::npos) << "the last screen stays readable";
    EXPECT_TRUE(SameTerminalModes(sysop->InitialModes(), sysop->CurrentModes()));
    EXPECT_FALSE(sysop->AlternateScreen());

    EXPECT_EQ(ReadFile(board.Path("pages.txt")),
              "page " + std::string(shownCaller) + " on node 1\nanswered " + shownCaller + " on node 1\n")
        << "run at the page and at its answer, the name in its environment";
    EXPECT_FALSE(std::filesystem::exists(board.Path("HACKED")));
    EXPECT_FALSE(std::filesystem::exists(board.Path("SEMI")));
    EXPECT_FALSE(std::filesystem::exists(board.Socket())) << "the door takes its socket away";

    // The whole session, as the sysop reads it in the log.
    const std::string who = std::string("node 1 ") + shownCaller + ": ";
    const std::vector<std::string> expected = {
        who + "start: board DOORSYS, graphics ANSI, 60 minutes",
        who + "RIP terminal",
        who + "console socket " + board.Socket(),
        who + "console attached: " + OwnUser(),
        who + "page",
        who + "page command started for the page event (pid N)",
        who + "page command: paged",
        who + "answered at an attached console",
        who + "page command started for the answered event (pid N)",
        who + "console detached: " + OwnUser(),
        who + "console attached: " + OwnUser(),
        who + "chat ended after M min S s, 2 lines",
        who + "end: chat over",
    };
    std::vector<std::string> events;
    for (const std::string& event : Transcript(board.Log())) events.push_back(Normalized(event));
    EXPECT_EQ(events, expected) << board.Log();
}

// A page command that writes on and on (`yes`) costs the door nothing once its logged lines are
// in: the door closes the pipe and the command's next write ends it, as in any shell pipe. It
// starts as any program would: no signal ignored or blocked that the door ignores or blocks.
TEST(PageCommand, StartsWithDefaultSignalsAndWritingOnPastItsLoggedLinesEndsIt) {
    ConsoleBoard board;
    auto door = board.StartDoor({"TOLVANE_PAGE_COMMAND=[ \"$TOLVANE_EVENT\" = page ] || exit 0; "
                                 "grep -E '^Sig(Blk|Ign)' /proc/self/status; yes; echo $? > yes-ended"});
    board.AnswerProbe();
    ASSERT_TRUE(board.caller.WaitFor(SourceFile("demo/tolvane.rip")));
    board.caller.Send("p");
    ASSERT_TRUE(board.caller.WaitFor(SourceFile("demo/page.rip")));
    const auto deadline = Clock::now() + 5s;
    while (ReadFile(board.Path("yes-ended")).empty() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    ASSERT_FALSE(ReadFile(board.Path("yes-ended")).empty()) << "yes still runs\n" << board.Log();
    EXPECT_TRUE(door->Running()) << "the page still rings";
    EXPECT_EQ(ReadFile(board.Path("yes-ended")), std::to_string(128 + SIGPIPE) + "\n") << "yes ended by SIGPIPE";
    const std::string log = board.Log();
    EXPECT_TRUE(std::regex_search(log, std::regex("page command: SigBlk:.0{16}\n"))) << log;
    // What the door ignores; whatever else a test's parent left ignored is not the door's doing.
    std::smatch ignored;
    ASSERT_TRUE(std::regex_search(log, ignored, std::regex("page command: SigIgn:.([0-9a-f]{16})\n"))) << log;
    const unsigned long long mask = std::stoull(ignored[1].str(), nullptr, 16);
    for (int signal : {SIGPIPE, SIGTTIN, SIGTTOU}) EXPECT_EQ(mask >> (signal - 1) & 1, 0u) << "signal " << signal << " ignored";
    EXPECT_NE(log.find("page command: more output, not logged"), std::string::npos) << log;
    EXPECT_EQ(log.find("ended by signal"), std::string::npos) << "the end the door caused is no news\n" << log;
    board.caller.HangUp();
    EXPECT_EQ(door->WaitForExit(10s), 0);
}

// A console client speaking the protocol by hand: a frame is a 4-byte length, a type, a payload.
struct RawConsole {
    // Stays -1, or is set back to it, when no connection was made. The destructor closes only a
    // descriptor that is open.
    int fd = -1;
    explicit RawConsole(const std::string& path) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Writes at most the size of sun_path, the closing zero included. A longer path would be
        // cut and name another socket, so the board's directory must have a short enough path.
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~RawConsole() {
        if (fd >= 0) close(fd);
    }
    static std::string Frame(char type, const std::string& payload) {
        // The length has its high byte first and counts the payload without the type. Hello() is
        // thus 0 0 0 2, then type 1, then 1 1; a payload of 500 bytes starts with 0 0 1 244.
        const auto n = static_cast<std::uint32_t>(payload.size());
        return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + type + payload;
    }
    static std::string Hello() { return Frame(1, std::string{1, 1}); }  // version 1, watch
    // MSG_DONTWAIT keeps a test from hanging on a door that is slow to read: a full socket makes
    // this return false. MSG_NOSIGNAL turns a write to a closed connection into an error where
    // SIGPIPE would end the test program. True means that at least one byte was taken.
    bool Send(const std::string& bytes) const { return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0; }
    // The first frame the door sends: its type and payload, or type -1.
    std::pair<int, std::string> FirstFrame() const {
        // Bytes are gathered until one complete frame is there, since a stream may deliver it in
        // pieces. What follows that frame is dropped, so this serves for the door's first answer
        // only.
        std::string got;
        const Clock::time_point deadline = Clock::now() + 5s;
        while (Clock::now() < deadline) {
            if (got.size() >= 5) {
                // Each byte goes through uint8_t first. Where char is signed, a byte such as 0x90
                // would otherwise be widened with its sign and give a huge length.
                const std::size_t n = (std::size_t(std::uint8_t(got[0])) << 24) | (std::size_t(std::uint8_t(got[1])) << 16) |
                                      (std::size_t(std::uint8_t(got[2])) << 8) | std::uint8_t(got[3]);
                if (got.size() >= 5 + n) return {std::uint8_t(got[4]), got.substr(5, n)};
            }
            pollfd p{fd, POLLIN, 0};
            // A wait of 50 ms without data goes back to the loop's check of the deadline; an end
            // of file or a read error below gives up at once. In either case the result is type
            // -1.
            if (poll(&p, 1, 50) != 1) continue;
            char buffer[8192];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return {-1, ""};
    }
};

// The type byte of the door's answer to a hello. The payload of a refusal is the reason as plain
// text, which the tests compare as it stands.
constexpr int welcomeFrame = 16, refusedFrame = 17;

// A child process becomes the other user, talks to the door and passes the answer back through a
// pipe, so that the test itself remains root and can go on to the next case.
TEST(SysopConsole, OnlyTheDoorsUserRootOrAMemberOfTheSocketsGroupIsLetIn) {
    if (geteuid() != 0) GTEST_SKIP() << "a client of another user is made with setuid(), which needs root";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ConsoleBoard board;
    // The file system would keep another user out; the door's own check is tried behind it, as
    // with a socket a careless sysop opened to everyone.
    ASSERT_EQ(chmod(board.Path().c_str(), 0711), 0);
    // Made before the door starts, with search permission for others: without it the other user
    // could not reach the socket inside, and the door's own check would not be tried.
    ASSERT_EQ(mkdir(board.RunDirectory().c_str(), 0771), 0);
    auto door = board.StartDoor();
    board.AnswerProbe();
    ASSERT_TRUE(board.caller.WaitFor(SourceFile("demo/tolvane.rip")));
    ASSERT_TRUE(WaitForPath(board.Socket(), 10s));
    // On Linux, connecting to a UNIX socket needs write permission on it. With this mode the
    // connection itself succeeds for everyone, and who is let in depends on the door.
    ASSERT_EQ(chmod(board.Socket().c_str(), 0666), 0);
    struct stat socketInfo {};
    ASSERT_EQ(stat(board.Socket().c_str(), &socketInfo), 0);

    struct Case {
        const char* name;
        gid_t gid;
        int frame;
    };
    // Both clients are the same user, nobody; only the group differs. A different answer can
    // therefore come only from the group the client belongs to.
    const Case cases[] = {{"another user", nobody->pw_gid, refusedFrame},
                          {"another user in the socket's group", socketInfo.st_gid, welcomeFrame}};
    for (const Case& c : cases) {
        int result[2];
        ASSERT_EQ(pipe(result), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(result[0]);
            // The order is forced: once setuid() has given root up, the group calls would fail.
            // Dropping the supplementary groups matters as well, because one inherited from root
            // could be the socket's group and get the first client in.
            if (setgroups(0, nullptr) != 0 || setgid(c.gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(3);
            RawConsole console(board.Socket());
            if (console.fd < 0) _exit(10 + errno % 100);
            // The door may refuse and close before the hello goes out; its answer is there anyway.
            const bool helloSent = console.Send(RawConsole::Hello());
            const auto [type, text] = console.FirstFrame();
            if (!helloSent && type != refusedFrame) _exit(4);
            // One byte of type and then the text, as the parent takes it apart below. If no frame
            // came, type -1 arrives as 255 and matches neither expected frame.
            const std::string answer = std::string(1, char(type)) + text;
            if (write(result[1], answer.data(), answer.size()) < 0) _exit(5);
            // _exit() skips the destructors and exit handlers the child inherited with its copy of
            // the test's memory; those belong to the parent.
            _exit(0);
        }
        // The parent must let go of the writing end, or its read below would not see the end of
        // file when the child exits.
        close(result[1]);
        std::string answer;
        char buffer[512];
        pollfd p{result[0], POLLIN, 0};
        // Starting n at 1 lets the first round run. The loop stops at end of file, at a read
        // error, or when ten seconds pass without data, so a hanging child does not block the
        // reading.
        for (ssize_t n = 1; n > 0 && poll(&p, 1, 10'000) == 1;) {
            n = read(result[0], buffer, sizeof buffer);
            if (n > 0) answer.append(buffer, static_cast<std::size_t>(n));
        }
        close(result[0]);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_EQ(WEXITSTATUS(status), 0)
            << c.name << " (3: no change of user, 4: no hello sent and no refusal read, 10 + errno: no connection)";
        ASSERT_FALSE(answer.empty()) << c.name;
        EXPECT_EQ(std::uint8_t(answer[0]), c.frame) << c.name << ": " << answer.substr(1);
        if (c.frame == refusedFrame) {
            EXPECT_NE(answer.find("nobody is not the door's user, root or a member of group"), std::string::npos) << answer;
        }
    }
    EXPECT_NE(board.Log().find("console refused: nobody is not the door's user"), std::string::npos) << board.Log();
    board.caller.Send("q");
    EXPECT_EQ(door->WaitForExit(10s), 0);
}

// A listening socket at path whose credentials are uid's, as a process of that user that made it
// would have: listen() fixes the credentials a client sees, so it happens in a child of that user.
// Accepted connections are read here: what a client sent to it is counted.
struct ImpostorSocket {
    int fd = -1;
    ImpostorSocket(const std::string& path, uid_t uid) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        chmod(path.c_str(), 0666);
        const pid_t child = fork();
        if (child == 0) _exit(setuid(uid) == 0 && listen(fd, 8) == 0 ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~ImpostorSocket() {
        if (fd >= 0) close(fd);
    }
    // Every byte any client has sent so far.
    std::size_t BytesReceived() {
        std::size_t total = 0;
        for (int client; (client = accept(fd, nullptr, nullptr)) >= 0; close(client)) {
            char buffer[4096];
            for (ssize_t n; (n = recv(client, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) total += std::size_t(n);
        }
        return total;
    }
};

// Another user makes the sysop's run directory first (its default in /tmp, where anyone may), or
// listens on a node's socket: the sysop's keys and the console's hello must never reach it, and
// neither --sysop nor --nodes shows a screen it draws.
TEST(SysopConsole, TheSysopsClientTalksOnlyToADoorOfTheRunDirectorysOwnerInADirectoryItCanTrust) {
    const passwd* nobody = getpwnam("nobody");
    enum class Plant { othersDirectory, link, everyones, othersSocket };
    struct Case {
        const char* name;
        Plant plant;
        bool needsRoot;
        const char* problem;
    };
    const Case cases[] = {
        {"a directory another user made first where anyone may", Plant::othersDirectory, true, "belongs to another user"},
        {"a symbolic link to a directory", Plant::link, false, "is a symbolic link"},
        {"a directory writable by everyone", Plant::everyones, false, "is writable by everyone"},
        {"our directory, a socket another user listens on", Plant::othersSocket, true, "not by the run directory's owner"},
    };
    std::vector<std::string> skipped;
    for (const Case& c : cases) {
        if (c.needsRoot && (geteuid() != 0 || nobody == nullptr)) {
            skipped.push_back(c.name);
            continue;
        }
        ConsoleBoard board;
        const std::string shared = board.Path("shared"), run = shared + "/tolvane-" + std::to_string(geteuid());
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);  // as /tmp
        uid_t listener = geteuid();
        if (c.plant == Plant::othersDirectory) {
            ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
            ASSERT_EQ(chown(run.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            listener = nobody->pw_uid;
        } else if (c.plant == Plant::link) {
            ASSERT_EQ(mkdir((shared + "/elsewhere").c_str(), 0700), 0);
            ASSERT_EQ(symlink("elsewhere", run.c_str()), 0);
        } else if (c.plant == Plant::everyones) {
            ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
            ASSERT_EQ(chmod(run.c_str(), 0777), 0);
        } else {
            ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
            listener = nobody->pw_uid;
        }
        ImpostorSocket impostor(run + "/node1.sock", listener);
        ASSERT_GE(impostor.fd, 0) << c.name;
        for (const std::vector<std::string>& command : {std::vector<std::string>{"--sysop", "1"}, {"--sysop"}, {"--nodes"}}) {
            std::vector<std::string> argv = {TOLVANE_BINARY};
            argv.insert(argv.end(), command.begin(), command.end());
            PtySysop client({argv, {"TOLVANE_RUN_DIR=" + run}, board.Path(), {}});
            ASSERT_TRUE(client.WaitForExit(10s)) << c.name;
            if (command[0] == "--sysop") {
                EXPECT_EQ(client.ExitCode(), 1) << c.name << ": " << client.Output();
            }
            EXPECT_NE(client.Output().find(c.problem), std::string::npos) << c.name << ": " << client.Output();
            EXPECT_EQ(impostor.BytesReceived(), 0u) << c.name << " " << command[0] << ": not a byte to another";
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << "another user's directory and socket need root (chown, setuid); not tried: " << skipped.size();
}

// The door has to turn the directory down and yet serve its caller as usual: the menu still
// arrives, "q" still ends it with 0, and only the console is missing.
TEST(SysopConsole, ARunDirectoryThatIsNotTheDoorsOwnGivesNoConsoleAndSaysSo) {
    struct Case {
        const char* name;
        mode_t mode;
        bool otherOwner;
        const char* reason;
    };
    const Case cases[] = {{"writable by everyone", 0777, false, "is writable by everyone"},
                          {"another user's", 0770, true, "belongs to another user"}};
    for (const Case& c : cases) {
        if (c.otherOwner && geteuid() != 0) continue;  // only root can give a directory away
        ConsoleBoard board;
        ASSERT_EQ(mkdir(board.RunDirectory().c_str(), 0700), 0);
        // mkdir() applies the process's umask, which under 022 would turn 0777 into 0755. chmod()
        // does not, so the mode is exactly the one in the case.
        ASSERT_EQ(chmod(board.RunDirectory().c_str(), c.mode), 0);
        if (c.otherOwner) {
            // A group of -1 leaves the group as it is; only the owner changes.
            ASSERT_EQ(chown(board.RunDirectory().c_str(), getpwnam("nobody")->pw_uid, -1), 0);
        }
        // At a controlling terminal: the local screen shows the refusal too.
        PtySysop door({{DoorBinary()}, board.Environment(), board.Path(), {board.line.doorEnd}});
        board.line.CloseDoorEnd();
        const std::string line = std::string("No sysop console: the run directory ") + board.RunDirectory() + " " + c.reason;
        board.AnswerProbe();
        // With a long board path the line can be wider than an 80-column screen, so only its first
        // 60 characters are looked for there. The log is checked for the whole line below.
        EXPECT_TRUE(door.WaitForText(line.substr(0, 60))) << c.name << "\n" << door.ScreenText();
        ASSERT_TRUE(board.caller.WaitFor(SourceFile("demo/tolvane.rip")));
        board.caller.Send("q");
        ASSERT_TRUE(door.WaitForExit()) << door.ScreenText();
        EXPECT_EQ(door.ExitCode(), 0);
        EXPECT_NE(board.Log().find(line), std::string::npos) << c.name << "\n" << board.Log();
        EXPECT_FALSE(std::filesystem::exists(board.Socket())) << c.name;
    }
}

// A board's daemon starts the door: a run directory it may not use is told on standard error,
// which the board keeps, not only in the log.
TEST(SysopConsole, ADoorWithoutItsConsoleSaysWhyOnStandardError) {
    ConsoleBoard board;
    ASSERT_EQ(mkdir(board.Path("elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(symlink("elsewhere", board.RunDirectory().c_str()), 0);
    DoorRun door;
    DoorStart start;
    start.board = &board.directory;
    start.line = board.line.doorEnd;
    start.environment = {"TOLVANE_RUN_DIR=" + board.RunDirectory()};
    start.keepStandardError = true;
    ASSERT_TRUE(door.Start(start));
    board.line.CloseDoorEnd();
    board.AnswerProbe();
    ASSERT_TRUE(board.caller.WaitFor(SourceFile("demo/tolvane.rip")));
    board.caller.Send("q");
    EXPECT_EQ(door.WaitForExit(10s), 0);
    const std::string line = "No sysop console: the run directory " + board.RunDirectory() + " is a symbolic link.";
    EXPECT_NE(door.StandardError().find(line), std::string::npos) << door.StandardError();
    EXPECT_TRUE(std::filesystem::is_empty(board.Path("elsewhere"))) << "no socket through the link";
}

// Two boards whose callers are both on node 1. The second door is pointed at the first one's run
// directory, so both want the same socket name.
TEST(SysopConsole, AStaleSocketIsReplacedAndASecondDoorOnTheNodeLeavesTheFirstOnesAlone) {
    ConsoleBoard first("First"), second("Second");
    ASSERT_EQ(mkdir(first.RunDirectory().c_str(), 0770), 0);
    {   // a socket left by a door that died: bound, never listened on, closed
        const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", first.Socket().c_str());
        // bind() creates the name in the file system and close() does not remove it. What remains
        // is a socket file on which nobody listens, as after a door that was killed.
        ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(stale);
    }
    auto firstDoor = first.StartDoor();
    first.AnswerProbe();
    ASSERT_TRUE(first.caller.WaitFor(SourceFile("demo/tolvane.rip")));
    EXPECT_NE(first.Log().find("replaced the stale console socket " + first.Socket()), std::string::npos) << first.Log();

    // Its log, caller and drop file remain those of the second board; only the run directory is
    // the first one's.
    auto secondDoor = second.StartDoor({"TOLVANE_RUN_DIR=" + first.RunDirectory()});
    second.AnswerProbe();
    ASSERT_TRUE(second.caller.WaitFor(SourceFile("demo/tolvane.rip")));
    EXPECT_NE(second.Log().find("node 1 has a running door with a console at " + first.Socket() +
                                "; this door runs without a console"),
              std::string::npos)
        << second.Log();
    second.caller.Send("q");
    EXPECT_EQ(secondDoor->WaitForExit(10s), 0);

    const CommandRun nodes = RunConsoleCommand(first, {"--nodes"});
    EXPECT_EQ(nodes.exitCode, 0);
    EXPECT_NE(nodes.output.find("FIRST RIPLEY"), std::string::npos) << "the first door keeps its socket: " << nodes.output;
    EXPECT_EQ(nodes.output.find("SECOND"), std::string::npos) << nodes.output;

    // The first door's socket removed by hand and the name taken by another's: the first door's
    // end leaves that one alone, and no door leaves a name of its own behind.
    ASSERT_EQ(unlink(first.Socket().c_str()), 0);
    // The name is the same but the file behind it is another. A door that removed its socket by
    // name alone would take this one away when it ends.
    const int newer = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", first.Socket().c_str());
    ASSERT_EQ(bind(newer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    first.caller.Send("q");
    EXPECT_EQ(firstDoor->WaitForExit(10s), 0);
    close(newer);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(first.RunDirectory()))
        left.push_back(entry.path().filename().string());
    // The whole content of the directory is compared: the test's own socket must still be there,
    // and no further name, such as a temporary one, may be left by either door.
    EXPECT_EQ(left, std::vector<std::string>{"node1.sock"});
}

// Each client misbehaves in its own way while the caller is being served: one does not read, one
// sends keys without pause, one sends something that is no frame, and a late one has the wrong
// version. The measure is that the caller gets everything and a proper console can still attach.
TEST(SysopConsole, ConsolesThatStopReadingFloodKeysSendJunkOrSpeakAnotherVersionNeitherBlockNorEndTheDoor) {
    ConsoleBoard board(callerFirst, 1, std::string(256 * 1024, 'R'));  // one long line: no more-prompt
    auto door = board.StartDoor();
    ASSERT_TRUE(WaitForPath(board.Socket(), 10s));
    RawConsole stuck(board.Socket()), flood(board.Socket()), junk(board.Socket());
    ASSERT_TRUE(stuck.Send(RawConsole::Hello()));  // and never reads
    ASSERT_TRUE(flood.Send(RawConsole::Hello()));
    // Read as a frame, the first four characters "GET " are the length 0x47455420, more than a
    // thousand million bytes. The door has to drop the client at that and not wait for such a
    // payload; the log line checked at the end says so.
    ASSERT_TRUE(junk.Send("GET / HTTP/1.0\r\n\r\n"));
    std::string keys;
    // 250 pairs make a payload of 500 bytes, so one key frame is 505 bytes long and each round of
    // the loop below offers about 10 kB.
    for (int i = 0; i < 250; ++i) keys += std::string{'z', 0};
    const std::string keyFrame = RawConsole::Frame(2, keys);

    board.AnswerProbe();
    const Clock::time_point start = Clock::now();
    bool menu = false;
    while (!menu && Clock::now() - start < 20s) {
        for (int i = 0; i < 20; ++i) flood.Send(keyFrame);  // as fast as the socket takes them
        // Waiting for just 10 ms at a time keeps the flood going while the menu is being sent. The
        // whole run of 256 * 1024 characters must arrive, within 20 seconds over all rounds.
        menu = board.caller.WaitFor(std::string(256 * 1024, 'R'), 10ms);
    }
    ASSERT_TRUE(menu) << "the whole menu reaches the caller";
    RawConsole newer(board.Socket());
    // Only the version byte differs from Hello(), so the refusal can be due to nothing else.
    ASSERT_TRUE(newer.Send(RawConsole::Frame(1, std::string{2, 1})));  // a hello of version 2
    const auto [type, reason] = newer.FirstFrame();
    EXPECT_EQ(type, refusedFrame);
    EXPECT_EQ(reason, "refused: this door speaks console protocol version 1, not 2");

    PtySysop sysop(Console(board));
    ASSERT_TRUE(sysop.WaitForText("Tolvane - Node 1")) << "a console attached now is served";
    board.caller.Send("q");
    EXPECT_EQ(door->WaitForExit(10s), 0);
    ASSERT_TRUE(sysop.WaitForExit());
    EXPECT_NE(sysop.Output().find("the door on node 1 ended: quit"), std::string::npos) << sysop.Output();
    EXPECT_NE(board.Log().find("dropped: a message longer than any console sends"), std::string::npos) << board.Log();
    EXPECT_NE(board.Log().find("refused: protocol version 2"), std::string::npos) << board.Log();
}

// Connections that never say hello hold no console's slot: however many wait (more than the
// door keeps waiting), the sysop attaches at once.
TEST(SysopConsole, SilentConnectionsNeverKeepTheSysopOut) {
    ConsoleBoard board;
    auto door = board.StartDoorAtTheMenu();
    ASSERT_TRUE(door);
    std::vector<std::unique_ptr<RawConsole>> silent;
    for (int i = 0; i < 40; ++i) {
        silent.push_back(std::make_unique<RawConsole>(board.Socket()));
        ASSERT_GE(silent.back()->fd, 0) << i;
    }
    PtySysop sysop(Console(board));
    ASSERT_TRUE(sysop.WaitForText("Tolvane - Node 1", 3s)) << sysop.ScreenText() << sysop.Output();
    sysop.Type("\x1d");
    ASSERT_TRUE(sysop.WaitForExit());
    board.caller.Send("q");
    EXPECT_EQ(door->WaitForExit(10s), 0);
    EXPECT_EQ(board.Log().find("consoles are attached already"), std::string::npos) << board.Log();
    // Forty at once are more than wait: the oldest made room, and the door held no more than that.
    EXPECT_NE(board.Log().find("dropped: no hello while newer connections came"), std::string::npos) << board.Log();
}

// A script that connects again and again costs the log a line per burst, with the count: every
// refused connection is in the figures, none has a line of its own.
TEST(SysopConsole, RefusalsAreLoggedOncePerBurstWithTheirCount) {
    ConsoleBoard board;
    auto door = board.StartDoorAtTheMenu();
    ASSERT_TRUE(door);
    constexpr int attempts = 60;
    for (int i = 0; i < attempts; ++i) {
        RawConsole junk(board.Socket());
        ASSERT_GE(junk.fd, 0);
        ASSERT_TRUE(junk.Send("GET / HTTP/1.0\r\n\r\n"));
        EXPECT_EQ(junk.FirstFrame().first, -1) << "closed without an answer";
    }
    board.caller.Send("q");
    EXPECT_EQ(door->WaitForExit(10s), 0);
    const std::string note = "console of " + OwnUser() + " dropped: a message longer than any console sends";
    int lines = 0, counted = 0;
    static const std::regex more(R"( \(and (\d+) more times in \d+ s\)$)");
    for (const std::string& line : Lines(board.Log())) {
        if (line.find(note) == std::string::npos) continue;
        ++lines;
        std::smatch match;
        counted += std::regex_search(line, match, more) ? std::stoi(match[1].str()) : 1;
    }
    EXPECT_EQ(counted, attempts) << board.Log();
    EXPECT_LE(lines, 4) << board.Log();
}

// Something that is no socket at a node's name: the door's user's is replaced (as a dead door's
// socket is), another user's is reported as what it is, not as another door.
TEST(SysopConsole, ANodeSocketsNameTakenByWhatIsNoSocket) {
    const passwd* nobody = getpwnam("nobody");
    enum class Plant { file, directory, fifo, danglingLink, othersFile };
    struct Case {
        const char* name;
        Plant plant;
        const char* note;  // in the log
        bool console;      // the door offers its console all the same
    };
    const Case cases[] = {
        {"a file", Plant::file, "replaced {socket}, a file, not a console socket", true},
        {"an empty directory", Plant::directory, "replaced {socket}, a directory, not a console socket", true},
        {"a FIFO", Plant::fifo, "replaced {socket}, a FIFO, not a console socket", true},
        {"a dangling link", Plant::danglingLink, "replaced {socket}, a symbolic link, not a console socket", true},
        {"another user's file", Plant::othersFile, "No sysop console: {socket} is a file, not a console socket, of uid", false},
    };
    for (const Case& c : cases) {
        if (c.plant == Plant::othersFile && (geteuid() != 0 || nobody == nullptr)) {
            std::printf("[ SKIPPED  ] %s: giving a file to another user needs root\n", c.name);
            continue;
        }
        ConsoleBoard board;
        ASSERT_EQ(mkdir(board.RunDirectory().c_str(), 0770), 0);
        const std::string socket = board.Socket();
        switch (c.plant) {
            case Plant::file: board.directory.Write("run/node1.sock", "x"); break;
            case Plant::directory: ASSERT_EQ(mkdir(socket.c_str(), 0700), 0); break;
            case Plant::fifo: ASSERT_EQ(mkfifo(socket.c_str(), 0600), 0); break;
            case Plant::danglingLink: ASSERT_EQ(symlink("nowhere", socket.c_str()), 0); break;
            case Plant::othersFile:
                board.directory.Write("run/node1.sock", "x");
                ASSERT_EQ(chown(socket.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
                break;
        }
        auto door = board.StartDoor();
        board.AnswerProbe();
        ASSERT_TRUE(board.caller.WaitFor(SourceFile("demo/tolvane.rip")));
        const std::string note = std::regex_replace(c.note, std::regex("\\{socket\\}"), socket);
        if (c.console) {
            ASSERT_TRUE(WaitForPath(socket, 10s));
            const CommandRun nodes = RunConsoleCommand(board, {"--nodes"});
            EXPECT_NE(nodes.output.find("RIPLEY"), std::string::npos) << c.name << ": " << nodes.output;
        }
        board.caller.Send("q");
        EXPECT_EQ(door->WaitForExit(10s), 0);
        EXPECT_NE(board.Log().find(note), std::string::npos) << c.name << "\n" << board.Log();
        EXPECT_EQ(board.Log().find("has a running door"), std::string::npos) << c.name << "\n" << board.Log();
    }
}

TEST(SysopConsole, NodesListsTheRunningDoorsAndSysopWithoutANodeOpensTheDeskWhenThereAreSeveral) {
    ConsoleBoard one("Ada", 1), two("Bo", 2);
    const CommandRun none = RunConsoleCommand(one, {"--nodes"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_NE(none.output.find("no door is running (run directory " + one.RunDirectory() + "; TOLVANE_RUN_DIR names another)"),
              std::string::npos)
        << none.output;
    {   // a run directory that cannot be read is no empty one
        one.directory.Write("run", "not a directory");
        for (const std::vector<std::string>& command : {std::vector<std::string>{"--nodes"}, {"--sysop"}}) {
            const CommandRun unreadable = RunConsoleCommand(one, command);
            EXPECT_EQ(unreadable.exitCode, 1) << command[0];
            EXPECT_NE(unreadable.output.find("the run directory " + one.RunDirectory() + " is not a directory"),
                      std::string::npos)
                << unreadable.output;
        }
        std::filesystem::remove(one.RunDirectory());
    }
    const CommandRun noDoor = RunConsoleCommand(one, {"--sysop", "1"});
    EXPECT_EQ(noDoor.exitCode, 1);
    EXPECT_NE(noDoor.output.find("no door is running on node 1"), std::string::npos) << noDoor.output;

    auto first = one.StartDoor();
    one.AnswerProbe();
    ASSERT_TRUE(one.caller.WaitFor(SourceFile("demo/tolvane.rip")));
    const CommandRun single = RunConsoleCommand(one, {"--nodes"});
    EXPECT_EQ(single.exitCode, 0);
    const std::regex adaAtTheMenu(R"(1 +ADA RIPLEY +menu +60 min +0)");
    EXPECT_TRUE(std::regex_search(single.output, adaAtTheMenu)) << single.output;

    auto second = two.StartDoor({"TOLVANE_RUN_DIR=" + one.RunDirectory()});
    two.AnswerProbe();
    ASSERT_TRUE(two.caller.WaitFor(SourceFile("demo/tolvane.rip")));
    const CommandRun several = RunConsoleCommand(one, {"--nodes"});
    EXPECT_EQ(several.exitCode, 0);
    EXPECT_TRUE(std::regex_search(several.output, adaAtTheMenu)) << several.output;
    EXPECT_TRUE(std::regex_search(several.output, std::regex(R"(2 +BO RIPLEY +menu +60 min +0)"))) << several.output;
    {   // several doors, none paging: the desk, not a guess
        PtySysop desk(Console(one, {"--sysop"}));
        EXPECT_TRUE(desk.WaitForText("q leave the desk")) << desk.ScreenText();
        desk.Type("q");
        ASSERT_TRUE(desk.WaitForExit());
        EXPECT_EQ(desk.ExitCode(), 0) << desk.Output();
    }

    // The sysop's keys at an attached console: the keys shown, minutes given, the caller hung up on.
    PtySysop sysop(Console(one, {"--sysop", "2"}));
    ASSERT_TRUE(sysop.WaitForText("BO RIPLEY"));
    sysop.Type("\x1bOP");  // F1
    EXPECT_TRUE(sysop.WaitForText("Alt-H hang up  Alt-C chat  Alt-A/Up +5/+1 min  Alt-T/Down -5/-1  F1")) << sysop.RowText(25);
    sysop.Type("\x1b" "a");  // Alt-A
    EXPECT_TRUE(sysop.WaitFor([&] { return RunConsoleCommand(one, {"--nodes"}).output.find("65 min") != std::string::npos; }, 5s));
    sysop.Type("\x1b" "h");  // Alt-H
    EXPECT_EQ(second->WaitForExit(10s), 0);
    ASSERT_TRUE(sysop.WaitForExit());
    EXPECT_NE(sysop.Output().find("the door on node 2 ended: hung up by the sysop"), std::string::npos) << sysop.Output();
    EXPECT_NE(sysop.ScreenText().find("Carrier Dropped, returning to BBS."), std::string::npos) << sysop.ScreenText();
    EXPECT_NE(two.Log().find("the sysop gave 5 minutes; 65 left"), std::string::npos) << two.Log();
    EXPECT_NE(two.Log().find("the sysop hung up on the caller"), std::string::npos) << two.Log();
    EXPECT_NE(two.Log().find("end: hung up by the sysop"), std::string::npos) << two.Log();
    EXPECT_FALSE(std::filesystem::exists(two.Path("hangup.now"))) << "no /P, no node directory to ask in";

    one.caller.Send("q");
    EXPECT_EQ(first->WaitForExit(10s), 0);
}
// The row of the desk's screen that holds text, or 0.
int RowWith(const PtySysop& sysop, const std::string& text) {
    for (int row = 1; row <= sysop.Rows(); ++row)
        if (sysop.RowText(row).find(text) != std::string::npos) return row;
    return 0;
}

// `--sysop` with no door to choose opens the desk: every door listed as it starts, a page on
// another node rung and highlighted, Enter answering it, Ctrl-] coming back to the desk, q leaving
// with the terminal as it was.
TEST(SysopDesk, ListsTheDoorsRingsForAPageAttachesAndComesBack) {
    ConsoleBoard one("Ada", 1), two("Bo", 2);
    PtySysop desk(Console(one, {"--sysop"}));
    ASSERT_TRUE(desk.WaitForText("No door is running in")) << desk.ScreenText();
    EXPECT_NE(desk.RowText(desk.Rows()).find("1-9 attach to that node  Enter answer the page  q leave the desk"),
              std::string::npos)
        << desk.ScreenText();

    auto first = one.StartDoorAtTheMenu();
    ASSERT_TRUE(first);
    ASSERT_TRUE(desk.WaitFor([&] { return std::regex_search(desk.ScreenText(), std::regex(R"((^|\n)1 +ADA RIPLEY +menu +60 min +0)")); }))
        << desk.ScreenText();
    auto second = two.StartDoor({"TOLVANE_RUN_DIR=" + one.RunDirectory()});
    two.AnswerProbe();
    ASSERT_TRUE(two.caller.WaitFor(SourceFile("demo/tolvane.rip")));
    ASSERT_TRUE(desk.WaitFor([&] { return std::regex_search(desk.ScreenText(), std::regex(R"((^|\n)2 +BO RIPLEY +menu +60 min +0)")); }))
        << desk.ScreenText();
    EXPECT_EQ(desk.Bells(), 0) << "nothing rings before a page";
    EXPECT_EQ(desk.ScreenText().find("No door is running"), std::string::npos);

    two.caller.Send("p");
    ASSERT_TRUE(desk.WaitFor([&] { return desk.Bells() > 0; })) << "the page rings at the desk\n" << desk.ScreenText();
    ASSERT_TRUE(desk.WaitFor([&] { return RowWith(desk, "PAGING") != 0; })) << desk.ScreenText();
    const int pagingRow = RowWith(desk, "PAGING");
    EXPECT_NE(desk.RowText(pagingRow).find("BO RIPLEY"), std::string::npos) << desk.ScreenText();
    EXPECT_TRUE(std::regex_search(desk.RowText(pagingRow), std::regex(R"(PAGING \d+ s)"))) << desk.RowText(pagingRow);
    const int adaRow = RowWith(desk, "ADA RIPLEY");
    ASSERT_NE(adaRow, 0);
    EXPECT_EQ(desk.CellAt(1, adaRow).background, desk.CellAt(1, 1).background) << "only the paging row stands out";
    EXPECT_NE(desk.CellAt(1, pagingRow).background, desk.CellAt(1, adaRow).background) << "the paging row is highlighted";

    desk.Type("\r");  // Enter: the paging node
    ASSERT_TRUE(desk.WaitForText("Tolvane - Node 2")) << desk.ScreenText();
    desk.Type("\x1d");
    ASSERT_TRUE(desk.WaitForText("detached from node 2; the door runs on")) << desk.ScreenText();
    EXPECT_TRUE(desk.WaitForText("q leave the desk"));
    EXPECT_FALSE(desk.Exited()) << "Ctrl-] from a node of the desk comes back to the desk";

    desk.Type("1");  // a node's number
    ASSERT_TRUE(desk.WaitForText("Tolvane - Node 1")) << desk.ScreenText();
    desk.Type("\x1d");
    ASSERT_TRUE(desk.WaitForText("detached from node 1; the door runs on")) << desk.ScreenText();

    desk.Type("7");  // no such node
    EXPECT_TRUE(desk.WaitForText("no door on node 7")) << desk.ScreenText();

    desk.Type("q");
    ASSERT_TRUE(desk.WaitForExit());
    EXPECT_EQ(desk.ExitCode(), 0);
    EXPECT_NE(desk.Output().find("left the desk"), std::string::npos) << desk.Output();
    EXPECT_TRUE(SameTerminalModes(desk.InitialModes(), desk.CurrentModes()));
    EXPECT_FALSE(desk.AlternateScreen());
    EXPECT_TRUE(first->Running());
    EXPECT_TRUE(second->Running());
}

// However the desk ends, with no door or in the middle of a look, the terminal is put back.
TEST(SysopDesk, EveryEndOfTheDeskPutsTheTerminalBack) {
    struct Case {
        const char* name;
        int signal;  // 0: the sysop types q
    };
    for (const Case c : {Case{"q", 0}, Case{"SIGTERM", SIGTERM}, Case{"SIGINT", SIGINT}}) {
        ConsoleBoard board;
        PtySysop desk(Console(board, {"--sysop"}));
        ASSERT_TRUE(desk.WaitForText("No door is running in")) << c.name << "\n" << desk.ScreenText();
        if (c.signal == 0)
            desk.Type("q");
        else
            ::kill(desk.Pid(), c.signal);
        ASSERT_TRUE(desk.WaitForExit()) << c.name;
        EXPECT_TRUE(SameTerminalModes(desk.InitialModes(), desk.CurrentModes())) << c.name;
        EXPECT_FALSE(desk.AlternateScreen()) << c.name;
        EXPECT_TRUE(desk.CursorVisible()) << c.name;
    }
}

// The doors of tests that run side by side are all on node 1: each keeps its console socket in its
// own board's directory, never in the user's run directory, where they would meet.
// The column at which text starts on a line of the console's output, in characters.
std::size_t ColumnOf(const std::string& line, const std::string& text) {
    const std::size_t at = line.find(text);
    if (at == std::string::npos) return std::string::npos;
    std::size_t columns = 0;
    for (std::size_t i = 0; i < at; ++i) columns += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
    return columns;
}

// A name from the drop file, in the PC's letters or in UTF-8 as boards on Linux write it, is one
// name wherever it appears: the console's status row, --nodes (its columns aligned by
// characters), the page command's TOLVANE_CALLER and the log. Its control codes reach none of
// them raw.
TEST(SysopConsole, ANameInEitherEncodingIsShownTheSameAndItsControlCodesAsQuestionMarks) {
    const struct {
        const char* name;
        std::string firstName;
    } encodings[] = {{"CP437", "J\x81rgen\x1b[31m\x07"}, {"UTF-8", "J\xC3\xBCrgen\x1b[31m\x07"}};
    const std::string shown = "J\xC3\xBCRGEN?[31M? RIPLEY";
    std::vector<std::string> statusRows;
    for (const auto& encoding : encodings) {
        SCOPED_TRACE(encoding.name);
        ConsoleBoard board(encoding.firstName);
        auto door = board.StartDoor({"TOLVANE_PAGE_COMMAND=printf '%s\\n' \"$TOLVANE_CALLER\" > caller.tmp; mv caller.tmp caller.txt"});
        ASSERT_TRUE(door->Started());
        board.AnswerProbe();
        ASSERT_TRUE(board.caller.WaitFor(SourceFile("demo/tolvane.rip")));
        ASSERT_TRUE(WaitForPath(board.Socket(), 10s));
        PtySysop sysop(Console(board));
        ASSERT_TRUE(sysop.WaitForText("Tolvane - Node 1")) << sysop.ScreenText();
        const std::string status = sysop.RowText(25);
        statusRows.push_back(status.substr(0, status.find("Tolvane")));  // the name, not the ticking time

        const CommandRun nodes = RunConsoleCommand(board, {"--nodes"});
        std::string header, row;
        for (const std::string& line : Lines(nodes.output)) {
            if (line.find("doing") != std::string::npos) header = line;
            if (line.find("RIPLEY") != std::string::npos) row = line;
        }
        EXPECT_NE(row.find(shown), std::string::npos) << nodes.output;
        EXPECT_EQ(ColumnOf(row, "menu"), ColumnOf(header, "doing")) << nodes.output;

        board.caller.Send("p");
        ASSERT_TRUE(sysop.WaitFor([&] { return WaitForPath(board.Path("caller.txt"), 0ms); }, 10s));
        EXPECT_EQ(ReadFile(board.Path("caller.txt")), shown + "\n");
        board.caller.HangUp();
        EXPECT_EQ(door->WaitForExit(10s), 0);
        EXPECT_NE(board.Log().find(" node 1 " + shown + ": start"), std::string::npos) << board.Log();
        EXPECT_EQ(board.Log().find_first_of("\x1b\x07"), std::string::npos) << board.Log();
    }
    ASSERT_EQ(statusRows.size(), 2u);
    EXPECT_EQ(statusRows[0], statusRows[1]);
    EXPECT_NE(statusRows[0].find("J\xC3\xBCRGEN"), std::string::npos) << statusRows[0];
}

TEST(SysopConsole, EveryDoorTheTestsStartHasARunDirectoryOfItsOwn) {
    const Board atTheSysop, detached;
    BoardSession session(atTheSysop);
    DoorRun daemon;
    CallerEnd caller;
    DoorStart start;
    start.board = &detached;
    ASSERT_TRUE(daemon.StartOnLoopback(start, caller));
    EXPECT_TRUE(WaitForPath(atTheSysop.Path() + "/run/node1.sock", 10s));
    EXPECT_TRUE(WaitForPath(detached.Path() + "/run/node1.sock", 10s));
    session.caller.HangUp();
    caller.HangUp();
    EXPECT_TRUE(session.sysop.WaitForExit());
    rusage usage{};
    int status = 0;
    EXPECT_TRUE(daemon.Wait(10s, usage, status));
}
}  // namespace

namespace {
// A socket left at path by a door that died: bound, never listened on, closed.
void LeaveStaleSocket(const std::string& path) {
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);
}

// The node a door's log says it took its console socket on, or 0.
int NodeOfConsoleSocket(const std::string& log) {
    std::smatch match;
    static const std::regex socketLine(R"(node (\d+) [^\n]*: console socket [^\n]*/node(\d+)\.sock)");
    if (!std::regex_search(log, match, socketLine) || match[1] != match[2]) return 0;
    return std::stoi(match[1]);
}

TEST(SysopConsole, TenDoorsStartingAtOnceOnAnyFreeNodeTakeTenNodes) {
    constexpr int doors = 10;
    ConsoleBoard shared("Shared");
    ASSERT_EQ(mkdir(shared.RunDirectory().c_str(), 0770), 0);
    // Dead doors left their sockets on the first nodes: each must be taken by one door only.
    for (int node = 1; node <= doors / 2; ++node) LeaveStaleSocket(shared.Socket(node));
    std::vector<std::unique_ptr<ConsoleBoard>> boards;
    for (int i = 0; i < doors; ++i) boards.push_back(std::make_unique<ConsoleBoard>("Door" + std::to_string(i), 1));
    std::vector<std::unique_ptr<DoorRun>> running;
    for (int i = 0; i < doors; ++i) {
        // Half with /N0, half as a front end starts them; DOOR.SYS says node 1 to them all.
        DoorStart start;
        start.board = &boards[i]->directory;
        start.line = boards[i]->line.doorEnd;
        start.environment = {"TOLVANE_RUN_DIR=" + shared.RunDirectory()};
        if (i % 2 == 0)
            start.arguments = {"/N0"};
        else
            start.environment.push_back("TOLVANE_NODE=auto");
        running.push_back(std::make_unique<DoorRun>());
        ASSERT_TRUE(running.back()->Start(start));
    }
    for (auto& board : boards) board->line.CloseDoorEnd();
    std::set<int> nodes;
    for (auto& board : boards) {
        board->AnswerProbe();
        ASSERT_TRUE(board->caller.WaitFor(SourceFile("demo/tolvane.rip")));
        const int node = NodeOfConsoleSocket(board->Log());
        EXPECT_GE(node, 1) << board->Log();
        EXPECT_TRUE(nodes.insert(node).second) << "node " << node << " taken twice\n" << board->Log();
    }
    EXPECT_EQ(nodes.size(), std::size_t{doors});
    EXPECT_EQ(*nodes.rbegin(), doors) << "the lowest free nodes";
    const CommandRun listed = RunConsoleCommand(shared, {"--nodes"});
    for (int i = 0; i < doors; ++i)
        EXPECT_NE(listed.output.find("DOOR" + std::to_string(i) + " RIPLEY"), std::string::npos) << listed.output;
    for (auto& board : boards) board->caller.HangUp();
    for (auto& door : running) EXPECT_EQ(door->WaitForExit(20s), 0);
}
}  // namespace

namespace {
// Reads frames until one of type holds payload; false when none came in time.
bool FrameArrives(const RawConsole& console, int type, const std::string& payload, std::chrono::seconds timeout) {
    std::string got;
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        while (got.size() >= 5) {
            const std::size_t n = (std::size_t(std::uint8_t(got[0])) << 24) | (std::size_t(std::uint8_t(got[1])) << 16) |
                                  (std::size_t(std::uint8_t(got[2])) << 8) | std::uint8_t(got[3]);
            if (got.size() < 5 + n) break;
            if (std::uint8_t(got[4]) == type && got.substr(5, n) == payload) return true;
            got.erase(0, 5 + n);
        }
        pollfd p{console.fd, POLLIN, 0};
        if (poll(&p, 1, 50) != 1) continue;
        char buffer[16384];
        const ssize_t n = read(console.fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return false;
}

constexpr int soundFrame = 21;
const std::string bellPayload = "\xff\xff";

TEST(SysopConsole, APasteAtAConsoleReachesTheChatWholeAndOnlyAFloodBeyondItIsRefused) {
    ConsoleBoard board;
    auto door = board.StartDoor();
    ASSERT_TRUE(WaitForPath(board.Socket(), 10s));
    // 3000 keys while the door waits for the probe's answer and reads none: 512 wait for it.
    RawConsole flood(board.Socket());
    std::string keys;
    for (int i = 0; i < 250; ++i) keys += std::string{'z', 0};
    std::string frames = RawConsole::Hello();
    for (int i = 0; i < 12; ++i) frames += RawConsole::Frame(2, keys);
    ASSERT_EQ(send(flood.fd, frames.data(), frames.size(), MSG_NOSIGNAL), ssize_t(frames.size()));
    EXPECT_TRUE(FrameArrives(flood, soundFrame, bellPayload, 10s)) << "a bell for the refused keys";
    int unread = 1;
    for (int i = 0; i < 1000 && unread > 0 && ioctl(flood.fd, SIOCOUTQ, &unread) == 0; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(unread, 0) << "the door has read every key";
    close(flood.fd);
    flood.fd = -1;
    board.AnswerProbe();
    ASSERT_TRUE(board.caller.WaitFor(SourceFile("demo/tolvane.rip")));
    {   // the log counts the refused keys, and those still waiting when the console went
        std::string log;
        for (int i = 0; i < 500 && (log = board.Log()).find("keys not yet typed") == std::string::npos; ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_NE(log.find("keys refused, 512 are waiting for the door already"), std::string::npos) << log;
        static const std::regex refused(R"(console of [^:\n]*: (\d+) (more )?keys refused)");
        int count = 0;
        for (std::sregex_iterator it(log.begin(), log.end(), refused), end; it != end; ++it) count += std::stoi((*it)[1]);
        std::smatch untyped;
        ASSERT_TRUE(std::regex_search(log, untyped, std::regex(R"(gone with (\d+) keys not yet typed)"))) << log;
        // A few keys reach the door while the flood is read: the queue held the rest of 512.
        EXPECT_GE(std::stoi(untyped[1]), 400) << log;
        EXPECT_GE(count, 2400) << log;
        EXPECT_LE(count + std::stoi(untyped[1]), 3000) << log;
    }
    PtySysop sysop(Console(board));
    ASSERT_TRUE(sysop.WaitForText("Tolvane - Node 1")) << sysop.ScreenText();
    board.caller.Send("p");
    ASSERT_TRUE(sysop.WaitForText("is requesting you to join him in TOLVANE.")) << sysop.ScreenText();
    sysop.Type(" ");
    ASSERT_TRUE(sysop.WaitForText("Type \"x\" on a blank line to exit TOLVANE.", ringingTimeout)) << sysop.ScreenText();
    // Five lines of 59 letters and their Enters, pasted in one go: 300 keys.
    std::string paste;
    std::vector<std::string> lines;
    for (int i = 0; i < 5; ++i) {
        lines.push_back(std::string(59, char('a' + i)));
        paste += lines.back() + "\r";
    }
    ASSERT_EQ(paste.size(), 300u);
    sysop.Type(paste);
    for (const std::string& line : lines)
        EXPECT_TRUE(board.caller.WaitFor(line + "\r\n")) << "pasted line " << line[0] << " whole";
    ASSERT_TRUE(sysop.WaitForText(lines.back())) << sysop.ScreenText();
    board.caller.Send("x\r");
    EXPECT_EQ(door->WaitForExit(20s), 0);
    EXPECT_EQ(board.Log().find("keys refused", board.Log().find("answered")), std::string::npos) << board.Log();
}
}  // namespace

namespace {
// Synchronet keeps its own copy of the door's socket and ends the call only when a door asks for it
// with hangup.now in the node directory; a front end's socket must be shut down, not only closed.
TEST(SysopConsole, AltHEndsTheCallForTheCallerWhoeverHoldsACopyOfTheSocket) {
    for (const char* controlFile : {"BBSTYPE DOORSYS\r\nFOSSIL\r\n", "BBSTYPE DOORSYS\r\n"}) {
        SCOPED_TRACE(controlFile);
        ConsoleBoard board;
        board.directory.Write("tolvane.ctl", controlFile);  // the FOSSIL, or the door's own UART driver
        const int boardsCopy = dup(board.line.doorEnd);
        ASSERT_GE(boardsCopy, 0);
        std::filesystem::create_directory(board.Path("node1"));
        std::filesystem::rename(board.Path("DOOR.SYS"), board.Path("node1/DOOR.SYS"));
        DoorRun door;
        DoorStart start;
        start.board = &board.directory;
        start.line = board.line.doorEnd;
        start.arguments = {"/P" + board.Path("node1")};
        start.environment = {"TOLVANE_RUN_DIR=" + board.RunDirectory()};
        ASSERT_TRUE(door.Start(start));
        board.line.CloseDoorEnd();
        board.AnswerProbe();
        ASSERT_TRUE(board.caller.WaitFor(SourceFile("demo/tolvane.rip")));
        PtySysop sysop(Console(board));
        ASSERT_TRUE(sysop.WaitForText("Tolvane - Node 1")) << sysop.ScreenText();
        sysop.Type("\x1b" "h");  // Alt-H
        EXPECT_TRUE(board.caller.WaitForEnd(10s)) << "the caller's end sees the connection close";
        EXPECT_EQ(door.WaitForExit(10s), 0);
        struct stat info {};
        ASSERT_EQ(stat(board.Path("node1/hangup.now").c_str(), &info), 0) << board.Log();
        EXPECT_EQ(info.st_size, 0);
        EXPECT_NE(board.Log().find("end: hung up by the sysop"), std::string::npos) << board.Log();
        close(boardsCopy);
    }
}
}  // namespace

namespace {
// Each run of the page command, as it saw its environment: the variables of the page, sorted.
std::vector<std::vector<std::string>> PageCommandRuns(const std::string& file) {
    std::vector<std::vector<std::string>> runs;
    for (const std::string& line : Lines(ReadFile(file))) {
        if (line == "--")
            runs.emplace_back();
        else if (!runs.empty())
            runs.back().push_back(line);
    }
    return runs;
}

TEST(PageCommand, RunsWhenThePageBeginsIsAnsweredAndIsOverUnanswered) {
    enum class End { attachedConsole, localKeyboard, nobody, callerHangsUp };
    struct Case {
        const char* name;
        End end;
        std::string answeredBy;  // TOLVANE_ANSWERED_BY of the answered run; "" for none
    };
    const Case cases[] = {{"answered at an attached console", End::attachedConsole, "console of " + OwnUser()},
                          {"answered at the door's own terminal", End::localKeyboard, "the local keyboard"},
                          {"over unanswered", End::nobody, ""},
                          {"the caller hangs up while it rings", End::callerHangsUp, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleBoard board("Ada");
        board.directory.Write("tolvane.ctl", "BBSTYPE DOORSYS\r\nFOSSIL\r\nPAGEWAIT 1\r\n");  // one ring cycle
        const std::vector<std::string> environment = {
            "TOLVANE_PAGE_COMMAND={ echo --; env | grep -E '^TOLVANE_(EVENT|NODE|CALLER|RUN_DIR|ANSWERED_BY)=' | sort; }"
            " >> runs-$TOLVANE_EVENT.txt"};
        std::unique_ptr<DoorRun> daemon;
        std::unique_ptr<PtySysop> atTerminal;
        if (c.end == End::localKeyboard) {
            atTerminal = std::make_unique<PtySysop>(
                PtySysopOptions{{DoorBinary()}, board.Environment(environment), board.Path(), {board.line.doorEnd}});
            board.line.CloseDoorEnd();
        } else {
            daemon = board.StartDoor(environment);
        }
        board.AnswerProbe();
        ASSERT_TRUE(board.caller.WaitFor(SourceFile("demo/tolvane.rip")));
        std::unique_ptr<PtySysop> console;
        if (c.end == End::attachedConsole) {
            console = std::make_unique<PtySysop>(Console(board));
            ASSERT_TRUE(console->WaitForText("Tolvane - Node 1"));
        }
        board.caller.Send("p");
        ASSERT_TRUE(board.caller.WaitFor(SourceFile("demo/page.rip")));
        PtySysop* sysop = console ? console.get() : atTerminal.get();
        if (sysop != nullptr) {
            ASSERT_TRUE(sysop->WaitForText("is requesting you to join him in TOLVANE.")) << sysop->ScreenText();
            sysop->Type(" ");
            ASSERT_TRUE(sysop->WaitForText("Type \"x\" on a blank line to exit TOLVANE.", ringingTimeout));
            board.caller.Send("x\r");
        } else if (c.end == End::nobody) {
            ASSERT_TRUE(board.caller.WaitFor(SourceFile("demo/sysop.rip"), ringingTimeout));
            board.caller.Send("k");
        } else {
            // Once the page rings: the door logs it as it begins.
            for (int i = 0; i < 1000 && board.Log().find(": page\n") == std::string::npos; ++i)
                std::this_thread::sleep_for(10ms);
            board.caller.HangUp();
        }
        if (daemon) {
            EXPECT_EQ(daemon->WaitForExit(20s), 0);
        }
        if (atTerminal) {
            EXPECT_TRUE(atTerminal->WaitForExit());
        }
        const std::vector<std::string> common = {"TOLVANE_CALLER=ADA RIPLEY", "TOLVANE_NODE=1",
                                                 "TOLVANE_RUN_DIR=" + board.RunDirectory()};
        std::vector<std::string> page = common, over = common;
        page.insert(page.begin() + 1, "TOLVANE_EVENT=page");
        over.insert(over.begin() + 1, c.answeredBy.empty() ? "TOLVANE_EVENT=unanswered" : "TOLVANE_EVENT=answered");
        if (!c.answeredBy.empty()) over.insert(over.begin(), "TOLVANE_ANSWERED_BY=" + c.answeredBy);
        const std::vector<std::vector<std::string>> expected = {page, over};
        // The last run may be one the door did not wait for, at its end, while the page's own run
        // still writes: each event writes a file of its own, read in the events' order.
        const auto allRuns = [&] {
            std::vector<std::vector<std::string>> runs;
            for (const char* event : {"page", "answered", "unanswered"}) {
                const std::string file = board.Path(std::string("runs-") + event + ".txt");
                if (!std::filesystem::exists(file)) continue;
                for (auto& run : PageCommandRuns(file)) runs.push_back(std::move(run));
            }
            return runs;
        };
        std::vector<std::vector<std::string>> runs;
        for (int i = 0; i < 500 && (runs = allRuns()) != expected; ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(runs, expected) << board.Log();
    }
}
}  // namespace
