/*
 * Carries out the sysop's two commands: --nodes prints the doors found in the run directory,
 * --sysop attaches this terminal to one door or shows a desk of them all. Either way a door is
 * reached through Connect, which checks who is listening before a byte is sent, and then
 * GreetDoor. Query closes the socket after one status, while OpenLink keeps it in the global link.
 * From then on PumpLink, run as a host poller, feeds the door's frames to Take, which draws and
 * sounds them on this process's own machine, and AttachedConsole queues local keys for the door.
 * The link must be open and the poller connected before AttachedConsole runs, and LinkEnd reads
 * the link's flags after it is closed.
 */
#include "platform/host/console_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/host_text.h"
#include "platform/dos/clock.h"
#include "platform/dos/exit_procedures.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/machine_steps.h"
#include "platform/dos/parameters.h"
#include "platform/dos/program_status.h"
#include "platform/dos/speaker.h"
#include "platform/dos/text_screen.h"
#include "platform/host/boot.h"
#include "platform/host/console_protocol.h"
#include "platform/host/host_pollers.h"
#include "platform/host/host_sockets.h"
#include "platform/host/run_directory.h"
#include "platform/host/sysop_terminal.h"
#include "platform/pc/machine.h"

namespace {
constexpr std::string_view sysopSwitch = "--sysop";
constexpr std::string_view nodesSwitch = "--nodes";
constexpr std::uint8_t detachKey = 29;  // Ctrl-]
// Bounds the whole wait for an answer, not a single read: a door that sends its frame in small
// pieces gets no extra time.
constexpr int answerWaitMs = 2'000;
constexpr std::size_t readChunkBytes = 16 * 1024;
// At most 4 reads of 16 KiB, so 64 KiB a pump: a door that sends without pause cannot keep the
// machine from its keyboard and its drawing.
constexpr int readsPerPump = 4;
constexpr std::size_t keysQueuedLimit = 16 * 1024;  // a door that takes no keys: the rest are lost
constexpr int largestNode = 65535;
// Bit 5 (0x20) of the VGA cursor's start line turns the cursor off; 6 to 7 is the usual underline.
constexpr std::uint8_t cursorHiddenStart = 0x20, cursorShownStart = 6, cursorEnd = 7;

// The process's exit status. noDoor also covers a run directory that was refused and a missing
// terminal, so a script should read 1 as "not attached or listed", not as proof that no door runs.
enum class Exit { done = 0, noDoor = 1, badArgument = 2 };

// Either fd is open and problem is empty, or fd is -1 and problem says why. Nothing closes fd by
// itself: whoever receives an open one must close it, as Query and CloseLink do.
struct Connection {
    int fd = -1;
    std::string problem;  // why there is none
    // Lets Query still list such a node as running, with the reason in its row, instead of leaving
    // it out like a node without a door.
    bool untrusted = false;  // something listens, but not the door's user
};

// A connection to node's door, made only in a run directory that may be trusted and kept only
// when the process listening is the directory's owner or root: the sysop's keys go to no one else.
Connection Connect(int node) {
    const std::string path = NodeSocketPath(node);
    const std::string noDoor = "no door is running on node " + std::to_string(node) + " (run directory " +
                               RunDirectoryPath() + "; TOLVANE_RUN_DIR names another)";
    std::string problem;
    const std::optional<uid_t> owner = TrustedRunDirectoryOwner(problem);
    // No owner and no problem in words is taken as a directory that is not there, which to the
    // sysop is the same as no door.
    if (!owner) return {-1, problem.empty() ? noDoor : problem};
    const std::optional<sockaddr_un> address = UnixSocketAddress(path);
    if (!address) return {-1, "the socket path " + path + " is too long"};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {-1, std::strerror(errno)};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        // Saved first, because close may overwrite errno before the message is built.
        const int error = errno;
        ::close(fd);
        // ENOENT is a node without a socket file, ECONNREFUSED a file left behind with nobody
        // listening on it. Both mean that the door is not running, so they get the plain answer
        // and not a system error.
        if (error == ENOENT || error == ECONNREFUSED) return {-1, noDoor};
        return {-1, "cannot reach node " + std::to_string(node) + " at " + path + ": " + std::strerror(error)};
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    // For a Unix stream socket the kernel reports the credentials the listener had when it called
    // listen, so the other end cannot simply claim a uid. This has to stay ahead of the first
    // send.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        const int error = errno;
        ::close(fd);
        return {-1, "cannot tell who listens on " + path + ": " + std::strerror(error)};
    }
    // With a directory owned by uid 1000, a listener of uid 1000 or 0 passes and one of uid 1001
    // is refused.
    if (peer.uid != *owner && peer.uid != 0) {
        ::close(fd);
        return {-1,
                "the socket " + path + " is served by uid " + std::to_string(peer.uid) +
                    ", not by the run directory's owner (uid " + std::to_string(*owner) + ") or root; nothing sent",
                true};
    }
    return {fd, ""};
}

// Blocks until all bytes are taken or the connection fails. MSG_NOSIGNAL matters because Attach
// greets the door before ConsoleBoot has set SIGPIPE to be ignored; a closed peer then gives false
// instead of ending the process.
bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The door's first answer to a hello: the frame, or nothing when it said nothing in time.
std::optional<ConsoleFrame> FirstAnswer(int fd, ConsoleFrameReader& reader) {
    const std::uint64_t deadline = MonotonicMs() + answerWaitMs;
    for (;;) {
        // Asked before reading, since an earlier read may already have completed a frame. Bytes
        // that follow the answer stay in the caller's reader, which is why OpenLink passes the
        // link's own reader and not a local one.
        if (std::optional<ConsoleFrame> frame = reader.Next()) return frame;
        const std::uint64_t now = MonotonicMs();
        if (reader.Broken() || now >= deadline) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupting signal goes round again, where the deadline decides. A
        // signal 500 ms into the wait leaves 1,500 ms for the next poll, not a fresh 2,000.
        if (::poll(&p, 1, static_cast<int>(deadline - now)) <= 0) continue;
        char buffer[readChunkBytes];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return std::nullopt;
        reader.Feed(buffer, static_cast<std::size_t>(n));
    }
}

// One door's reply to a query. Either status is set or refusal holds the reason it is not; running
// can be true with no status, for a door that refused, stayed silent or is served by the wrong
// user.
struct NodeAnswer {
    int node = 0;
    bool running = false;
    std::optional<ConsoleStatus> status;
    std::string refusal;
};

NodeAnswer Query(int node) {
    NodeAnswer answer;
    answer.node = node;
    const Connection connection = Connect(node);
    // Settled by the connection alone: a door that accepts it and then says nothing is still
    // shown, as "no answer".
    answer.running = connection.fd >= 0 || connection.untrusted;
    if (connection.fd < 0) {
        answer.refusal = connection.problem;
        return answer;
    }
    ConsoleFrameReader reader(consoleDoorPayloadLimit);
    const std::optional<ConsoleFrame> frame = GreetDoor(connection.fd, ConsolePurpose::query, reader);
    ConsoleStatus status;
    if (frame && frame->type == ConsoleMessage::status && ParseStatus(frame->payload, status))
        answer.status = status;
    else if (frame && frame->type == ConsoleMessage::refused)
        answer.refusal = ParseText(frame->payload);
    else
        answer.refusal = "no answer";
    ::close(connection.fd);
    return answer;
}

std::vector<NodeAnswer> RunningDoors(std::string& problem) {
    std::vector<NodeAnswer> doors;
    // A socket file whose door is gone fails to connect, comes back with running false and is left
    // out of the list.
    for (int node : NodesWithSockets(problem))
        if (NodeAnswer answer = Query(node); answer.running) doors.push_back(std::move(answer));
    return doors;
}

// Where no door was found: the run directory is per user unless TOLVANE_RUN_DIR names one, and
// a sysop who looked in the wrong one learns which it was.
std::string NoDoorRunning() {
    return "no door is running (run directory " + RunDirectoryPath() + "; TOLVANE_RUN_DIR names another)";
}

std::string DoorsHeading() {
    char heading[96];
    // These widths must match DoorRow: 5, 30, 14 and 9 with two spaces between them put the
    // columns at 1, 8, 40, 56 and 67.
    std::snprintf(heading, sizeof heading, "%-5s  %-30s  %-14s  %9s  %s", "node", "caller", "doing", "time left", "consoles");
    return heading;
}

// One door as a row of the list, in host text (UTF-8): --nodes prints it, the desk draws it.
// Columns count characters, not bytes: a name in UTF-8 stays aligned.
std::string DoorRow(const NodeAnswer& door) {
    char number[16];
    std::snprintf(number, sizeof number, "%-5d  ", door.node);
    // Without a status the reason stands in brackets in place of all the other columns.
    if (!door.status) return number + ("(" + HostSafeText(door.refusal) + ")");
    const ConsoleStatus& s = *door.status;
    char rest[64];
    std::snprintf(rest, sizeof rest, "  %9s  %d", (std::to_string(s.minutesLeft) + " min").c_str(), s.consoles);
    return number + HostTextPadded(HostSafeText(s.caller), 30) + "  " + HostTextPadded(HostSafeText(s.activity), 14) +
           rest;
}

void PrintDoors(const std::vector<NodeAnswer>& doors) {
    if (doors.empty()) {
        std::printf("%s\n", NoDoorRunning().c_str());
        return;
    }
    std::printf("%s\n", DoorsHeading().c_str());
    for (const NodeAnswer& door : doors) std::printf("%s\n", DoorRow(door).c_str());
}

// The attached console as a program on this process's own machine: the door's screen is written
// into the machine's video memory, where the sysop's terminal draws it, and the machine's
// keyboard is read for keys to send.
struct Link {
    // The state of the one attached door. CollectLink and PumpLink are given no link as a
    // parameter, so it lives in a global and two doors cannot be attached at once. ended means the
    // door said goodbye, gone that the connection failed or broke the protocol, detached that the
    // sysop left.
    int node = 0;
    int fd = -1;
    ConsoleFrameReader in{consoleDoorPayloadLimit};
    std::string out;
    ConsoleScreen screen;
    bool ended = false;
    bool gone = false;
    bool detached = false;
    std::string how;  // how the door ended, in its words
};
Link link;

void ShowScreen() {
    // Draws the full screen even after a change of a few cells: link.screen is the complete copy
    // that both kinds of frame update.
    for (int row = 1; row <= screenLines; ++row)
        for (int column = 1; column <= screenColumns; ++column) PokeScreenCell(column, row, link.screen.At(column, row));
    PlaceHardwareCursor(link.screen.cursorColumn, link.screen.cursorRow);
    const bool hidden = CursorHidden();
    // Equal values mean the two disagree: hidden is true while the door wants the cursor shown, or
    // the reverse. When they already agree the shape is left alone.
    if (hidden == link.screen.cursorVisible)
        SetCursorShape(link.screen.cursorVisible ? cursorShownStart : cursorHiddenStart, cursorEnd);
}

// bellEvent is a marker and not a pitch, so it is tested before the number is read as a frequency.
// Zero or a negative value otherwise silences the tone.
void Sound(int frequencyHz) {
    if (frequencyHz == bellEvent)
        Beep();
    else if (frequencyHz > 0)
        StartTone(frequencyHz);
    else
        StopTone();
}

// False: the door sent what no door of this protocol sends.
bool Take(const ConsoleFrame& frame) {
    switch (frame.type) {
        case ConsoleMessage::screen:
            if (!ApplyScreen(frame.payload, link.screen)) return false;
            ShowScreen();
            return true;
        case ConsoleMessage::cells:
            if (!ApplyChangedCells(frame.payload, link.screen)) return false;
            ShowScreen();
            return true;
        case ConsoleMessage::sound: {
            int frequency = 0;
            if (!ParseSound(frame.payload, frequency)) return false;
            Sound(frequency);
            return true;
        }
        case ConsoleMessage::status: {
            ConsoleStatus status;
            // Parsed just to check that it is well formed; the values are dropped, as an attached
            // console shows the door's screen and nothing else.
            return ParseStatus(frame.payload, status);
        }
        case ConsoleMessage::ended:
            link.how = ParseText(frame.payload);
            link.ended = true;
            return true;
        // A welcome or a refusal belongs to the greeting, which OpenLink has already taken, so
        // here it counts as a breach and ends the link.
        default: return false;
    }
}

void CollectLink(std::vector<pollfd>& fds) {
    // POLLOUT is asked for only while bytes wait. A socket with room is always ready to write, so
    // asking without need would end each wait at once and spin the processor. A lost connection is
    // left out for the same reason.
    if (link.fd >= 0 && !link.gone)
        fds.push_back({link.fd, static_cast<short>(POLLIN | (link.out.empty() ? 0 : POLLOUT)), 0});
}

void PumpLink(bool) {
    if (link.fd < 0 || link.gone) return;
    char buffer[readChunkBytes];
    for (int i = 0; i < readsPerPump && !link.ended && !link.gone; ++i) {
        // The socket itself is a blocking one, as the greeting needs; MSG_DONTWAIT here and in the
        // send below keeps the pump from stalling the machine.
        const ssize_t n = ::recv(link.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
        if (n <= 0) {
            link.gone = true;
            break;
        }
        link.in.Feed(buffer, static_cast<std::size_t>(n));
        // Takes every complete frame before the next read, so a goodbye is seen before the close
        // that follows it, and the loops stop with ended set and gone still false.
        while (!link.ended && !link.gone) {
            const std::optional<ConsoleFrame> frame = link.in.Next();
            if (!frame) break;
            if (!Take(*frame)) link.gone = true;
        }
        if (link.in.Broken()) link.gone = true;
    }
    while (!link.out.empty() && !link.gone) {
        const ssize_t n = ::send(link.fd, link.out.data(), link.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            link.gone = true;
            break;
        }
        // A partial send removes just what went; the rest stays in order for the next pump.
        link.out.erase(0, static_cast<std::size_t>(n));
    }
}

// Splits the keys into messages of at most consoleKeysPerMessage.
void SendKeys(const std::vector<PcKey>& keys) {
    for (std::size_t from = 0; from < keys.size(); from += consoleKeysPerMessage) {
        const std::vector<PcKey> part(keys.begin() + static_cast<std::ptrdiff_t>(from),
                                      keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), from + consoleKeysPerMessage)));
        // The limit is tested before a whole message is added, so a message is queued complete or
        // dropped complete and the stream of frames stays intact. The queue can therefore pass the
        // limit by less than one message.
        if (link.out.size() < keysQueuedLimit) link.out += EncodeKeys(part);
    }
}

// Keys go to the door until Ctrl-] or the door's end.
void AttachedConsole() {
    std::vector<PcKey> keys;
    // PumpLink sets these flags while the machine pumps its host, so this loop ends without
    // looking at the socket itself.
    while (!link.ended && !link.gone) {
        while (KeyAvailable()) {
            const std::uint8_t key = ReadKeyboard();
            if (key == detachKey) {
                link.detached = true;
                return;
            }
            // Extended keys arrive as two bytes, 0 and then the scan code: F1 is 0, 59 and becomes
            // PcKey{0, 59}, while "a" becomes PcKey{97, 0}.
            keys.push_back(key == 0 ? PcKey{0, ReadKeyboard()} : PcKey{key, 0});
        }
        if (!keys.empty()) {
            SendKeys(keys);
            keys.clear();
            // Sends at once, so the keys do not sit in the queue through the idle wait below.
            PumpLink(false);
        }
        MachineIdle();
    }
}

void CloseLink();

// The link to node's door opened and welcomed; false with the reason in words.
bool OpenLink(int node, std::string& problem) {
    const Connection connection = Connect(node);
    if (connection.fd < 0) {
        problem = connection.problem;
        return false;
    }
    // Clears the flags and the words of the previous door. The old fd must already be closed,
    // since this forgets it.
    link = Link{};
    link.node = node;
    link.fd = connection.fd;
    const std::optional<ConsoleFrame> answer = GreetDoor(link.fd, ConsolePurpose::watch, link.in);
    if (!answer || answer->type != ConsoleMessage::welcome) {
        problem = "node " + std::to_string(node) + ": " +
                  (answer && answer->type == ConsoleMessage::refused ? ParseText(answer->payload)
                                                                     : "the door did not answer");
        CloseLink();
        return false;
    }
    return true;
}

// Leaves the other fields alone, because LinkEnd still needs them. A second call finds fd at -1
// and does nothing.
void CloseLink() {
    if (link.fd >= 0) ::close(link.fd);
    link.fd = -1;
}

// How the console came to its end, in words.
std::string LinkEnd() {
    const std::string node = "node " + std::to_string(link.node);
    if (link.detached) return "detached from " + node + "; the door runs on";
    if (link.ended) return "the door on " + node + " ended: " + link.how;
    if (ProgramEndingSignal() != 0)
        return "detached from " + node + " by signal " + std::to_string(ProgramEndingSignal()) + "; the door runs on";
    return "the connection to " + node + " was lost";
}

void AttachedAlone() {
    ConnectHostPoller({.collect = &CollectLink, .pump = &PumpLink});
    AttachedConsole();
}

// The link is opened before the terminal is taken over, so a refusal is printed on the ordinary
// screen. For the same reason the closing words wait until ConsoleShutdown has given the terminal
// back.
int Attach(int node, char* program) {
    std::string problem;
    if (!OpenLink(node, problem)) {
        std::fprintf(stderr, "tolvane: %s\n", problem.c_str());
        return static_cast<int>(Exit::noDoor);
    }
    if (!ConsoleBoot(program)) {
        CloseLink();
        std::fprintf(stderr, "tolvane: --sysop needs a terminal to draw node %d on\n", node);
        return static_cast<int>(Exit::noDoor);
    }
    RunProgram(&AttachedAlone);
    ConsoleShutdown();
    CloseLink();
    std::printf("tolvane: %s\n", LinkEnd().c_str());
    return static_cast<int>(Exit::done);
}

std::optional<int> ParseNode(std::string_view text) {
    // Five digits at most keep the sum at 99999 or less, well within an int, and the range check
    // then refuses 65536 and up. Leading zeros are accepted: "00042" is node 42.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int node = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        node = node * 10 + (c - '0');
    }
    if (node < 1 || node > largestNode) return std::nullopt;
    return node;
}

// The desk: every door of the run directory on one screen, looked at again every deskLookMs. A
// page rings here (and again each ring cycle while it waits) and its row is highlighted with the
// seconds it has waited; a node's number or Enter on the paging row attaches, Ctrl-] there comes
// back here, q leaves.
constexpr std::uint64_t deskLookMs = 500;
constexpr std::uint64_t deskRingMs = 6'000;
// Faster than the look at the doors, so the seconds beside a page keep moving between looks.
constexpr std::uint64_t deskRedrawUs = 200'000;
// Background in the high digit, foreground in the low one: grey on black, black on grey, and
// bright white on red for a page.
constexpr std::uint8_t plainAttribute = 0x07, statusAttribute = 0x70, pagingAttribute = 0x4F;
constexpr int deskFirstRow = 4, deskLastRow = screenLines - 2, deskMessageRow = screenLines - 1;
constexpr std::size_t nodeDigitsLimit = 5;

// sinceMs is when this desk first saw the page, not when the caller began it. rungMs is 0 until
// the first ring.
struct Page {
    int node = 0;
    std::uint64_t sinceMs = 0;
    std::uint64_t rungMs = 0;
};

struct Desk {
    std::vector<NodeAnswer> doors;
    std::string problem;
    std::vector<Page> pages;  // in the order they began
    std::string typed;        // digits of a node number
    std::string message;      // the last thing that happened, in host text
    bool lookNow = false;     // back from a node: the list may have changed meanwhile
};

// Writes the full width, so blanks wipe what an earlier, longer text left, and text beyond the
// last column is cut.
void DrawRow(int row, std::string_view hostText, std::uint8_t attribute) {
    const std::string pc = PcTextFromBoardText(hostText);
    for (int column = 1; column <= screenColumns; ++column) {
        const std::size_t at = static_cast<std::size_t>(column - 1);
        PokeScreenCell(column, row, {static_cast<std::uint8_t>(at < pc.size() ? pc[at] : ' '), attribute});
    }
}

const Page* PageOn(const Desk& desk, int node) {
    for (const Page& page : desk.pages)
        if (page.node == node) return &page;
    return nullptr;
}

// Asks all doors again and rebuilds the list of pages. A page already known keeps its times, so
// its count runs on; a node that stops paging drops out, and a later page from it counts from zero
// and rings at once.
void Look(Desk& desk, std::uint64_t nowMs) {
    desk.problem.clear();
    desk.doors = RunningDoors(desk.problem);
    std::vector<Page> pages;
    for (const NodeAnswer& door : desk.doors) {
        if (!door.status || !door.status->paging) continue;
        const Page* known = PageOn(desk, door.node);
        pages.push_back(known ? *known : Page{door.node, nowMs, 0});
    }
    // Replaced only now, because PageOn searched the old list and handed out pointers into it.
    desk.pages = std::move(pages);
    for (Page& page : desk.pages)
        if (page.rungMs == 0 || nowMs - page.rungMs >= deskRingMs) {
            Beep();
            page.rungMs = nowMs;
        }
}

void DrawDesk(const Desk& desk, std::uint64_t nowMs) {
    for (int row = 1; row <= screenLines; ++row) DrawRow(row, "", plainAttribute);
    DrawRow(1, "Tolvane desk - run directory " + HostSafeText(RunDirectoryPath()), plainAttribute);
    if (!desk.problem.empty())
        DrawRow(3, HostSafeText(desk.problem), plainAttribute);
    else if (desk.doors.empty())
        DrawRow(3, "No door is running in " + HostSafeText(RunDirectoryPath()) + ".", plainAttribute);
    else
        DrawRow(3, DoorsHeading(), plainAttribute);
    int row = deskFirstRow;
    for (const NodeAnswer& door : desk.doors) {
        // Doors beyond the last row are not drawn, but they stay in the list and can still be
        // reached by typing their number.
        if (row > deskLastRow) break;
        // nowMs must not be earlier than sinceMs, as the difference is unsigned. At 83,500 ms a
        // page seen at 71,200 shows "PAGING 12 s".
        if (const Page* page = PageOn(desk, door.node))
            DrawRow(row++, DoorRow(door) + "  PAGING " + std::to_string((nowMs - page->sinceMs) / 1000) + " s",
                    pagingAttribute);
        else
            DrawRow(row++, DoorRow(door), plainAttribute);
    }
    // A half-typed number takes the place of the last message until it is used or cleared.
    DrawRow(deskMessageRow, desk.typed.empty() ? desk.message : "node " + desk.typed, plainAttribute);
    DrawRow(screenLines, " 1-9 attach to that node  Enter answer the page  q leave the desk", statusAttribute);
    PlaceHardwareCursor(1, screenLines);
}

const NodeAnswer* DoorOn(const Desk& desk, int node) {
    for (const NodeAnswer& door : desk.doors)
        if (door.node == node) return &door;
    return nullptr;
}

// Runs the whole attached session inside the desk's key loop and returns when it is over; a
// failure to connect just leaves its reason on the message row.
void AttachFromDesk(Desk& desk, int node) {
    desk.typed.clear();
    std::string problem;
    if (!OpenLink(node, problem)) {
        desk.message = HostSafeText(problem);
        return;
    }
    AttachedConsole();
    CloseLink();
    // The door may have left a tone sounding, and with the link closed its order to stop can no
    // longer arrive.
    StopTone();
    desk.message = LinkEnd();
    desk.lookNow = true;
}

// A digit typed: attaches once the digits name a door no longer number begins with.
void TypeDigit(Desk& desk, char digit) {
    if (desk.typed.size() >= nodeDigitsLimit) return;
    desk.typed += digit;
    const NodeAnswer* named = nullptr;
    bool longer = false;
    for (const NodeAnswer& door : desk.doors) {
        const std::string number = std::to_string(door.node);
        // With doors 1 and 12, "1" names a door but 12 also begins with it, so the desk waits: "2"
        // attaches to 12, Enter to 1. With door 2 alone, "2" attaches at once, and "3" is cleared
        // with a message.
        if (number == desk.typed) named = &door;
        else if (number.rfind(desk.typed, 0) == 0) longer = true;
    }
    if (named && !longer) {
        AttachFromDesk(desk, named->node);
    } else if (!named && !longer) {
        desk.message = "no door on node " + desk.typed;
        desk.typed.clear();
    }
}

// Typed digits come before a waiting page, so a number begun is not overridden by a caller who
// starts paging meanwhile.
void Enter(Desk& desk) {
    if (!desk.typed.empty()) {
        const std::optional<int> node = ParseNode(desk.typed);
        if (node && DoorOn(desk, *node)) return AttachFromDesk(desk, *node);
        desk.message = "no door on node " + desk.typed;
        desk.typed.clear();
    } else if (!desk.pages.empty()) {
        AttachFromDesk(desk, desk.pages.front().node);
    } else {
        desk.message = "no caller is paging";
    }
}

void RunDesk() {
    ConnectHostPoller({.collect = &CollectLink, .pump = &PumpLink});
    Desk desk;
    std::uint64_t nextLookMs = 0;
    for (;;) {
        std::uint64_t nowMs = MonotonicMs();
        if (nowMs >= nextLookMs) {
            Look(desk, nowMs);
            // Look can take up to 2 seconds for a silent door, so the clock is read again. The
            // next look is counted from the end of this one, which leaves time for keys between
            // them.
            nowMs = MonotonicMs();
            nextLookMs = nowMs + deskLookMs;
        }
        DrawDesk(desk, nowMs);
        while (KeyAvailable()) {
            const std::uint8_t key = ReadKeyboard();
            if (key == 0) {
                // The second byte must be taken here or it would pass for a plain key: Alt-F10
                // arrives as 0, 113, and 113 is "q".
                ReadKeyboard();  // an extended key: none is the desk's
            } else if (key == 'q' || key == 'Q') {
                return;
            } else if (key >= '0' && key <= '9') {
                TypeDigit(desk, static_cast<char>(key));
            } else if (key == '\r') {
                Enter(desk);
            } else if (key == 27 || key == 8) {
                // Esc and Backspace both discard the whole number, not just its last digit.
                desk.typed.clear();
            }
            if (desk.lookNow) nextLookMs = 0;
            desk.lookNow = false;
            // Redrawn after each key, which also paints the desk back over the screen of a door
            // just left.
            DrawDesk(desk, MonotonicMs());
        }
        MachineSleepUntil(MonotonicUs() + deskRedrawUs);
    }
}

// Skips the desk when the choice is plain: a single door, or exactly one that is paging. With no
// door, several and none paging, or two or more paging, the desk opens.
int ChooseAndAttach(char* program) {
    std::string problem;
    const std::vector<NodeAnswer> doors = RunningDoors(problem);
    if (!problem.empty()) {
        std::fprintf(stderr, "tolvane: %s\n", problem.c_str());
        return static_cast<int>(Exit::noDoor);
    }
    if (doors.size() == 1) return Attach(doors.front().node, program);
    const NodeAnswer* paging = nullptr;
    int pagingCount = 0;
    for (const NodeAnswer& door : doors)
        if (door.status && door.status->paging) {
            paging = &door;
            ++pagingCount;
        }
    if (pagingCount == 1) return Attach(paging->node, program);
    if (!ConsoleBoot(program)) {
        std::fprintf(stderr, "tolvane: --sysop needs a terminal for the desk\n");
        return static_cast<int>(Exit::noDoor);
    }
    RunProgram(&RunDesk);
    ConsoleShutdown();
    // Covers a program that ended while a node was attached. After a plain "q" the link is already
    // closed and this does nothing.
    CloseLink();
    std::printf("tolvane: left the desk\n");
    return static_cast<int>(Exit::done);
}
}  // namespace

std::optional<ConsoleFrame> GreetDoor(int fd, ConsolePurpose purpose, ConsoleFrameReader& reader) {
    SendAll(fd, EncodeHello(purpose));  // a refusal may be waiting already: read it either way
    return FirstAnswer(fd, reader);
}

bool IsConsoleCommand(int argc, char** argv) {
    constexpr std::string_view consoleSwitches[] = {sysopSwitch, nodesSwitch};
    return RequestToFront(argc, argv, consoleSwitches);
}

// Expects argv[1] to be present and to be one of the two switches, as IsConsoleCommand checks:
// whatever is not --nodes is handled as --sysop.
int RunConsoleCommand(int argc, char** argv) {
    const std::string_view first = argv[1];
    if (first == nodesSwitch) {
        if (argc > 2) {
            std::fprintf(stderr, "tolvane: --nodes takes nothing after it\n");
            return static_cast<int>(Exit::badArgument);
        }
        std::string problem;
        const std::vector<NodeAnswer> doors = RunningDoors(problem);
        if (!problem.empty()) {
            std::fprintf(stderr, "tolvane: %s\n", problem.c_str());
            return static_cast<int>(Exit::noDoor);
        }
        PrintDoors(doors);
        return static_cast<int>(Exit::done);
    }
    if (argc > 3) {
        std::fprintf(stderr, "tolvane: --sysop takes one node number at most\n");
        return static_cast<int>(Exit::badArgument);
    }
    if (argc == 2) return ChooseAndAttach(argv[0]);
    const std::optional<int> node = ParseNode(argv[2]);
    if (!node) {
        std::fprintf(stderr, "tolvane: --sysop takes a node number (1..%d), not \"%s\"\n", largestNode, argv[2]);
        return static_cast<int>(Exit::badArgument);
    }
    // Just the program's name is passed on, so the machine does not see --sysop or the node among
    // its parameters.
    return Attach(*node, argv[0]);
}
