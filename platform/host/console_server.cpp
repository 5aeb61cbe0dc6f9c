#include "platform/host/console_server.h"

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/host_notes.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/program_status.h"
#include "platform/dos/speaker.h"
#include "platform/dos/standard_error.h"
#include "platform/dos/text_screen.h"
#include "platform/host/console_protocol.h"
#include "platform/host/host_pollers.h"
#include "platform/host/host_sockets.h"
#include "platform/host/run_directory.h"
#include "platform/pc/machine.h"

namespace {
constexpr std::size_t maxConsoles = 8;  // attached at once
// Connections that have not said hello (or are being answered) hold no console's slot: at most
// this many wait, the oldest giving way to a new one, each for a short time only.
constexpr std::size_t maxWaiting = 16;
constexpr std::size_t outputLimitBytes = 64 * 1024;  // a client further behind misses updates
constexpr std::size_t readChunkBytes = 1024;
constexpr int readsPerPump = 4;
constexpr std::uint64_t redrawIntervalUs = 15'000;  // as the sysop's terminal redraws
constexpr std::uint64_t helloWaitMs = 1'000;  // a console says hello as it connects
// A refusal that comes again and again (a script connecting in a loop) is logged once, and how
// many more there were when the burst is over.
constexpr std::uint64_t refusalBurstMs = 10'000;
constexpr std::size_t refusalKindsKept = 16;
constexpr std::uint64_t closingWaitMs = 1'000;
constexpr int finalFlushMs = 250;
constexpr int finalFlushStepMs = 25;
constexpr std::size_t keyboardRoom = 15;  // a BIOS keyboard buffer
// A console's keys reach the door at most as fast as a quick typist types (each key costs the door
// a pause, so a flood must not starve it), in bursts of a few keys. Those typed faster wait at the
// console's queue, which holds a pasted text; only a flood beyond it is refused, never dropped unsaid.
constexpr double keysPerSecond = 20;
constexpr double keyBurst = 10;
constexpr std::size_t keyQueueRoom = 512;
constexpr std::uint64_t refusalLogIntervalMs = 10'000;  // a flood's line in the log, not one per message
constexpr mode_t socketMode = 0660;
constexpr int listenBacklog = 8;
constexpr int largestClaimedNode = 255;  // the door's node is a byte

struct Client {
    int fd = -1;
    uid_t uid = 0;
    std::string user;  // the name, or the uid in digits
    bool watching = false;
    bool closing = false;  // closed once its output is out (or closingWaitMs passed)
    bool gone = false;
    bool needsFull = false;
    std::uint64_t sinceMs = 0;
    std::deque<PcKey> keys;  // typed, waiting for room in the door's keyboard
    double keyAllowance = keyBurst;
    std::uint64_t allowanceAtMs = 0;
    std::size_t keysRefused = 0;  // since the last line in the log about it
    std::uint64_t refusalLoggedMs = 0;
    bool refusalLogged = false;
    ConsoleFrameReader in{consoleClientPayloadLimit};
    std::deque<std::string> out;
    std::size_t outSent = 0;  // of the front frame
    std::size_t outBytes = 0;
};

struct RefusalBurst {
    std::string note;
    std::uint64_t sinceMs = 0;
    int more = 0;
};

struct Server {
    bool tried = false;
    std::vector<RefusalBurst> refusals;
    int listenFd = -1;
    std::string path;
    dev_t device = 0;  // the socket file's identity: at the end only our own is removed
    ino_t inode = 0;
    gid_t group = 0;
    std::vector<Client> clients;
    ConsoleScreen sent;  // what every console in step with the door shows
    std::uint64_t sentChanges = 0;
    bool sentValid = false;
    std::uint64_t lastUpdateUs = 0;
    std::uint64_t statusVersion = 0;
    int statusConsoles = -1;
    std::size_t speakerSeen = 0;
    int tone = 0;
    std::string lastTypist;
};
Server server;

std::string UserName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    // Any failure gives the number instead, including an entry too long for the buffer: user 1000
    // becomes "uid 1000".
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
    return "uid " + std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    group entry{};
    group* found = nullptr;
    char buffer[4096];
    if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->gr_name;
    return "gid " + std::to_string(gid);
}

bool MemberOfGroup(const ucred& peer, gid_t group) {
    // The socket reports only one group of the peer, so other memberships are looked up in the
    // user database.
    if (peer.gid == group) return true;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(peer.uid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // When the array is too small the call fails and sets count to the size needed: with 70 groups
    // the first call fails at 64 and the second fits.
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
    }
    // Cuts off the unused entries, which are 0 and would otherwise pass for membership of group 0.
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

void Queue(Client& client, std::string frame) {
    // The new frame is dropped as well as the waiting ones. A front frame that is partly sent must
    // stay, as the reader would take whatever followed its first half for the rest of it.
    if (client.outBytes + frame.size() > outputLimitBytes) {
        // Behind: what is not on its way is dropped, and the console starts afresh once it reads.
        while (client.out.size() > (client.outSent > 0 ? 1u : 0u)) {
            client.outBytes -= client.out.back().size();
            client.out.pop_back();
        }
        client.needsFull = true;
        return;
    }
    client.outBytes += frame.size();
    client.out.push_back(std::move(frame));
}

void Flush(Client& client) {
    while (!client.out.empty() && !client.gone) {
        const std::string& front = client.out.front();
        // Without MSG_NOSIGNAL, sending to a console that has hung up would raise SIGPIPE, which
        // by default ends the process.
        const ssize_t n = ::send(client.fd, front.data() + client.outSent, front.size() - client.outSent,
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full socket buffer is no error: the frame waits, and the next Flush goes on from
            // outSent.
            if (errno != EAGAIN && errno != EWOULDBLOCK) client.gone = true;
            return;
        }
        client.outSent += static_cast<std::size_t>(n);
        if (client.outSent < front.size()) return;
        client.outBytes -= front.size();
        client.out.pop_front();
        client.outSent = 0;
    }
}

int Watchers() {
    return static_cast<int>(std::count_if(server.clients.begin(), server.clients.end(),
                                          [](const Client& c) { return c.watching && !c.gone; }));
}

ConsoleStatus CurrentStatus() {
    const ProgramStatus& program = PublishedProgramStatus();
    return {program.node, program.caller, program.activity, program.minutesLeft, program.paging, Watchers()};
}

ConsoleScreen CurrentScreen() {
    ConsoleScreen screen;
    for (int row = 1; row <= screenLines; ++row)
        for (int column = 1; column <= screenColumns; ++column) screen.At(column, row) = ScreenCellAt(column, row);
    // ApplyScreen rejects a cursor outside the screen, so a column of 81 is sent as 80.
    screen.cursorColumn = std::clamp(CursorScreenColumn(), 1, screenColumns);
    screen.cursorRow = std::clamp(CursorScreenRow(), 1, screenLines);
    screen.cursorVisible = !CursorHidden();
    return screen;
}

// Everything a console needs to show the door as it is now.
void QueueFresh(Client& client) {
    // Cleared before queueing, because Queue may set it again and that must not be lost.
    client.needsFull = false;
    Queue(client, EncodeStatus(CurrentStatus()));
    Queue(client, EncodeScreen(CurrentScreen()));
    Queue(client, EncodeSound(server.tone));
}

void EndRefusalBurst(const RefusalBurst& burst) {
    if (burst.more > 0)
        PostHostNote(burst.note + " (and " + std::to_string(burst.more) + " more times in " +
                     std::to_string((MonotonicMs() - burst.sinceMs + 999) / 1000) + " s)");
}

// The log's line for a refused or dropped connection: the first of a burst now, the rest counted.
void NoteRefusal(const std::string& note) {
    for (RefusalBurst& burst : server.refusals)
        if (burst.note == note) {
            ++burst.more;
            return;
        }
    if (server.refusals.size() >= refusalKindsKept) {
        for (const RefusalBurst& burst : server.refusals) EndRefusalBurst(burst);
        server.refusals.clear();
    }
    PostHostNote(note);
    server.refusals.push_back({note, MonotonicMs(), 0});
}

void EndRefusalBursts(bool all) {
    std::erase_if(server.refusals, [&](const RefusalBurst& burst) {
        if (!all && MonotonicMs() - burst.sinceMs < refusalBurstMs) return false;
        EndRefusalBurst(burst);
        return true;
    });
}

// The client stays in the list so that the reason can still be sent; Expire then removes it.
void Refuse(Client& client, const std::string& why) {
    Queue(client, EncodeText(ConsoleMessage::refused, why));
    client.closing = true;
    client.sinceMs = MonotonicMs();
}

void Drop(Client& client, const std::string& why) {
    const std::string note = "console of " + client.user + " dropped: " + why;
    if (client.watching)
        PostHostNote(note);
    else
        NoteRefusal(note);
    client.gone = true;
}

// Room for one more connection that has yet to say hello: the oldest such one goes.
void MakeRoomToWait() {
    std::size_t waiting = 0;
    Client* oldest = nullptr;
    for (Client& c : server.clients) {
        if (c.watching || c.gone) continue;
        ++waiting;
        if (oldest == nullptr || c.sinceMs < oldest->sinceMs) oldest = &c;
    }
    if (waiting < maxWaiting || oldest == nullptr) return;
    if (oldest->closing)
        oldest->gone = true;  // its answer is given up
    else
        Drop(*oldest, "no hello while newer connections came");
}

void Accept() {
    for (;;) {
        const int fd = ::accept4(server.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        Client client;
        client.fd = fd;
        client.sinceMs = MonotonicMs();
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
            ::close(fd);
            continue;
        }
        client.uid = peer.uid;
        client.user = UserName(peer.uid);
        if (peer.uid != ::geteuid() && peer.uid != 0 && !MemberOfGroup(peer, server.group)) {
            const std::string why = client.user + " is not the door's user, root or a member of group " +
                                    GroupName(server.group);
            NoteRefusal("console refused: " + why);
            Refuse(client, "refused: " + why);
        }
        MakeRoomToWait();
        server.clients.push_back(std::move(client));
        Flush(server.clients.back());
    }
}

// A flood's keys are refused with a bell at the console and a line in the log (then one at most
// every refusalLogIntervalMs, with the count).
void RefuseKeys(Client& client, std::size_t count) {
    Queue(client, EncodeSound(bellEvent));
    client.keysRefused += count;
    const std::uint64_t now = MonotonicMs();
    if (client.refusalLogged && now - client.refusalLoggedMs < refusalLogIntervalMs) return;
    PostHostNote("console of " + client.user + ": " + std::to_string(client.keysRefused) + " keys refused, " +
                 std::to_string(keyQueueRoom) + " are waiting for the door already");
    client.keysRefused = 0;
    client.refusalLogged = true;
    client.refusalLoggedMs = now;
}

void QueueKeys(Client& client, const std::vector<PcKey>& keys) {
    const std::size_t room = keyQueueRoom - std::min(keyQueueRoom, client.keys.size());
    const std::size_t taken = std::min(room, keys.size());
    client.keys.insert(client.keys.end(), keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(taken));
    if (taken < keys.size()) RefuseKeys(client, keys.size() - taken);
}

// Moves waiting keys into the door's keyboard as the pace allows; the machine wakes for the next.
void FeedKeys(Client& client) {
    if (client.keys.empty()) return;
    const std::uint64_t now = MonotonicMs();
    client.keyAllowance = std::min(keyBurst, client.keyAllowance + (now - client.allowanceAtMs) * keysPerSecond / 1000);
    client.allowanceAtMs = now;
    SetKeyOrigin(KeyOrigin::attached);
    server.lastTypist = client.user;
    while (!client.keys.empty() && KeyboardQueued() < keyboardRoom && client.keyAllowance >= 1) {
        const PcKey key = client.keys.front();
        client.keys.pop_front();
        client.keyAllowance -= 1;
        if (key.scanCode != 0)
            KeyboardPushExtended(key.scanCode);
        else
            KeyboardPush(key.ascii);
    }
    SetKeyOrigin(KeyOrigin::console);
    if (!client.keys.empty()) MachineWakeBy(MonotonicUs() + static_cast<std::uint64_t>(1'000'000 / keysPerSecond));
}

void Serve(Client& client, const ConsoleFrame& frame) {
    if (frame.type == ConsoleMessage::hello && !client.watching) {
        std::uint8_t version = 0;
        ConsolePurpose purpose{};
        if (!ParseHello(frame.payload, version, purpose)) return Drop(client, "a malformed hello");
        if (version != consoleProtocolVersion) {
            NoteRefusal("console of " + client.user + " refused: protocol version " + std::to_string(version));
            return Refuse(client, "refused: this door speaks console protocol version " +
                                      std::to_string(consoleProtocolVersion) + ", not " + std::to_string(version));
        }
        if (purpose == ConsolePurpose::query) {
            Queue(client, EncodeStatus(CurrentStatus()));
            client.closing = true;
            client.sinceMs = MonotonicMs();
            return;
        }
        if (static_cast<std::size_t>(Watchers()) >= maxConsoles) {
            NoteRefusal("console of " + client.user + " refused: " + std::to_string(maxConsoles) +
                        " consoles are attached already");
            return Refuse(client, "refused: " + std::to_string(maxConsoles) + " consoles are attached already");
        }
        client.watching = true;
        PostHostNote("console attached: " + client.user);
        Queue(client, EncodeWelcome());
        QueueFresh(client);
        return;
    }
    if (frame.type == ConsoleMessage::keys && client.watching) {
        std::vector<PcKey> keys;
        if (!ParseKeys(frame.payload, keys)) return Drop(client, "malformed keys");
        QueueKeys(client, keys);
        return;
    }
    Drop(client, "a message out of place (type " + std::to_string(static_cast<int>(frame.type)) + ")");
}

void Read(Client& client) {
    char buffer[readChunkBytes];
    for (int i = 0; i < readsPerPump && !client.gone; ++i) {
        const ssize_t n = ::recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        // Zero bytes means the other end has closed. Would-block and an interrupted call are not
        // failures; both just end the reading until the next pump.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            if (client.watching) PostHostNote("console detached: " + client.user);
            client.gone = true;
            return;
        }
        if (n < 0) return;
        // Its bytes are still taken off the socket, so a hang-up is noticed here.
        if (client.closing) continue;  // a refused or answered console has nothing more to say
        client.in.Feed(buffer, static_cast<std::size_t>(n));
        // Serve may drop or close the client, and frames already buffered behind that one are then
        // left unread.
        while (!client.gone && !client.closing) {
            std::optional<ConsoleFrame> frame = client.in.Next();
            if (!frame) break;
            Serve(client, *frame);
        }
        if (client.in.Broken()) return Drop(client, "a message longer than any console sends");
    }
}

void Expire(Client& client) {
    const std::uint64_t waited = MonotonicMs() - client.sinceMs;
    if (client.closing && (client.out.empty() || waited >= closingWaitMs)) client.gone = true;
    if (!client.watching && !client.closing && waited >= helloWaitMs) Drop(client, "no hello within a second");
}

void SendUpdates() {
    const int watchers = Watchers();
    if (watchers == 0) {
        // With nobody watching, the old screen is forgotten and sounds are skipped, so the next
        // console is not played a backlog.
        server.sentValid = false;
        server.speakerSeen = SpeakerEvents().size();
        return;
    }
    const std::vector<SpeakerEvent>& events = SpeakerEvents();
    // A list shorter than what was seen has been started anew: after 10 seen, a list of 3 is read
    // from its beginning.
    if (events.size() < server.speakerSeen) server.speakerSeen = 0;
    for (; server.speakerSeen < events.size(); ++server.speakerSeen) {
        const int frequency = events[server.speakerSeen].frequencyHz;
        // A bell is over at once, so it does not replace the tone that QueueFresh repeats to a
        // console starting afresh.
        if (frequency != bellEvent) server.tone = frequency;
        for (Client& c : server.clients)
            if (c.watching && !c.needsFull) Queue(c, EncodeSound(frequency));
    }
    if (ProgramStatusVersion() != server.statusVersion || watchers != server.statusConsoles) {
        server.statusVersion = ProgramStatusVersion();
        server.statusConsoles = watchers;
        const std::string status = EncodeStatus(CurrentStatus());
        for (Client& c : server.clients)
            if (c.watching && !c.needsFull) Queue(c, status);
    }
    const std::uint64_t now = MonotonicUs();
    const bool screenChanged = !server.sentValid || ScreenChangeCount() != server.sentChanges;
    // A change that comes too early is not lost: sentChanges keeps its old value, so a pump after
    // the 15 ms are up still finds a difference.
    if (screenChanged && now - server.lastUpdateUs >= redrawIntervalUs) {
        const ConsoleScreen current = CurrentScreen();
        // Encoded once and queued to each console in step, as all of them were sent the same
        // screens.
        const std::string cells = server.sentValid ? EncodeChangedCells(server.sent, current) : EncodeScreen(current);
        for (Client& c : server.clients)
            if (c.watching && !c.needsFull) Queue(c, cells);
        server.sent = current;
        server.sentValid = true;
        server.sentChanges = ScreenChangeCount();
        server.lastUpdateUs = now;
    }
    // A console that fell behind and has caught up again starts afresh.
    for (Client& c : server.clients)
        if (c.watching && c.needsFull && c.out.empty()) QueueFresh(c);
}

void Close(Client& client) {
    if (client.fd >= 0) ::close(client.fd);
    client.fd = -1;
}

void RemoveGone() {
    for (Client& c : server.clients) {
        if (!c.gone) continue;
        if (c.keysRefused > 0)
            PostHostNote("console of " + c.user + ": " + std::to_string(c.keysRefused) + " more keys refused");
        if (!c.keys.empty())
            PostHostNote("console of " + c.user + " gone with " + std::to_string(c.keys.size()) + " keys not yet typed");
        Close(c);
    }
    std::erase_if(server.clients, [](const Client& c) { return c.gone; });
}

void CollectConsoles(std::vector<pollfd>& fds) {
    if (server.listenFd < 0) return;
    fds.push_back({server.listenFd, POLLIN, 0});
    // POLLOUT is asked for only with output waiting; an idle socket is nearly always writable and
    // would wake the poll at once every time.
    for (const Client& c : server.clients)
        fds.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
}

bool Bind(int fd, const sockaddr_un& address) {
    // 0777 without 0117 leaves 0660. The mask belongs to the whole process, so it is put back
    // straight after the bind.
    const mode_t previous = ::umask(0117);  // the socket is born 0660
    const int result = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(previous);
    return result == 0;
}

// A socket nobody answers on was left by a door that died. Every socket at a node's name listens
// from the moment it is there (see Open), so a live door's is never taken for one.
bool SocketIsStale(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
    const std::optional<sockaddr_un> address = UnixSocketAddress(path);
    if (!address) return false;
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    const bool refused = ::connect(probe, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 &&
                         errno == ECONNREFUSED;
    ::close(probe);
    return refused;
}

// What leaves the node without a console is for the local screen and standard error too: a
// sysop who finds no console learns why without reading the log.
void Warn(const std::string& text) {
    PostHostNote(text);
    StandardWriteLine(text);
    StandardErrorWriteLine(text);
}

enum class Listening { yes, taken, blocked, failed };

const char* KindOf(mode_t mode) {
    if (S_ISREG(mode)) return "a file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "a device";
}

// What holds a node's name when it is not this door's to take: a live door's socket (taken), a
// dead door's (replaced), or something that is no socket at all. That is replaced when it is the
// door's user's, as a socket left behind would be; another's is reported as what it is.
Listening FreeTheName(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? Listening::yes : Listening::failed;
    if (S_ISSOCK(info.st_mode)) {
        if (!SocketIsStale(path)) return Listening::taken;
        ::unlink(path.c_str());
        PostHostNote("replaced the stale console socket " + path);
        return Listening::yes;
    }
    const std::string what = std::string(KindOf(info.st_mode)) + ", not a console socket";
    if (info.st_uid != ::geteuid()) {
        Warn("No sysop console: " + path + " is " + what + ", of uid " + std::to_string(info.st_uid) + ".");
        return Listening::blocked;
    }
    if ((S_ISDIR(info.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) != 0) {
        Warn("No sysop console: " + path + " is " + what + ", and cannot be removed: " + std::strerror(errno) + ".");
        return Listening::blocked;
    }
    PostHostNote("replaced " + path + ", " + what);
    return Listening::yes;
}

// The socket is made listening under a name of this process's own, then linked to the node's
// name, which fails while another door's is there: a door starting on the node never sees
// another's socket half made. A stale one is replaced; under the run directory's lock, so two
// doors never both take one dead door's node.
Listening Listen(int node) {
    const std::string path = NodeSocketPath(node);
    const std::string own = RunDirectoryPath() + "/.node" + std::to_string(node) + "." + std::to_string(::getpid()) +
                            ".sock";
    const std::optional<sockaddr_un> address = UnixSocketAddress(own);
    if (!address) {
        Warn("No sysop console: the socket path " + own + " is too long.");
        return Listening::failed;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Listening::failed;
    ::unlink(own.c_str());  // left by a process of our number that died
    const bool bound = Bind(fd, *address);
    struct stat info {};
    if (!bound || ::chmod(own.c_str(), socketMode) != 0 || ::stat(own.c_str(), &info) != 0 ||
        ::listen(fd, listenBacklog) != 0) {
        Warn("No sysop console: cannot listen on " + path + ": " + std::strerror(errno) + ".");
        if (bound) ::unlink(own.c_str());
        ::close(fd);
        return Listening::failed;
    }
    bool linked = ::link(own.c_str(), path.c_str()) == 0;
    Listening holder = Listening::failed;
    if (!linked && errno == EEXIST) {
        holder = FreeTheName(path);
        if (holder == Listening::yes) linked = ::link(own.c_str(), path.c_str()) == 0;
    }
    const int linkError = errno;
    ::unlink(own.c_str());
    if (!linked) {
        ::close(fd);
        if (holder == Listening::taken || holder == Listening::blocked) return holder;
        Warn("No sysop console: cannot listen on " + path + ": " + std::strerror(linkError) + ".");
        return Listening::failed;
    }
    server.listenFd = fd;
    server.path = path;
    server.device = info.st_dev;
    server.inode = info.st_ino;
    server.group = info.st_gid;
    PostHostNote("console socket " + path);
    return Listening::yes;
}

// The run directory, ready and locked for choosing a node; false (said) when it may not be used.
bool PrepareAndLock(RunDirectoryLock& lock) {
    server.tried = true;
    std::string problem;
    if (!PrepareRunDirectory(problem)) {
        Warn("No sysop console: " + problem + ".");
        return false;
    }
    if (!lock.Take(problem)) PostHostNote(problem + "; the node is chosen without it");
    return true;
}

void Open(int node) {
    RunDirectoryLock lock;
    if (!PrepareAndLock(lock)) return;
    if (Listen(node) == Listening::taken)
        PostHostNote("node " + std::to_string(node) + " has a running door with a console at " + NodeSocketPath(node) +
                     "; this door runs without a console");
}

}  // namespace

int ClaimConsoleNode() {
    RunDirectoryLock lock;
    if (!PrepareAndLock(lock)) return 0;
    for (int node = 1; node <= largestClaimedNode; ++node) {
        const Listening listening = Listen(node);
        if (listening == Listening::yes) return node;
        if (listening == Listening::failed) return 0;
    }
    Warn("No sysop console: every node from 1 to " + std::to_string(largestClaimedNode) + " has a running door.");
    return 0;
}

namespace {

void PumpConsoles(bool) {
    if (!server.tried) {
        const int node = PublishedProgramStatus().node;
        if (node <= 0) return;
        Open(node);
    }
    if (server.listenFd < 0) return;
    if (!server.refusals.empty()) EndRefusalBursts(false);
    if (server.clients.empty() && MachineHostQuiet()) return;  // nothing can be waiting
    Accept();
    for (Client& c : server.clients) Read(c);
    for (Client& c : server.clients) FeedKeys(c);
    SendUpdates();
    for (Client& c : server.clients) {
        Flush(c);
        Expire(c);
    }
    RemoveGone();
}
}  // namespace

void ConsoleServerStart() {
    server = Server{};
    ConnectHostPoller({.collect = &CollectConsoles, .pump = &PumpConsoles});
}

void ConsoleServerStop() {
    DisconnectHostPoller(&PumpConsoles);
    EndRefusalBursts(true);
    if (server.listenFd < 0) return;
    std::string ending = PublishedProgramStatus().ending;
    if (ending.empty()) ending = "the door ended";
    for (Client& c : server.clients) {
        if (!c.watching || c.gone) continue;
        c.needsFull = false;
        while (c.out.size() > (c.outSent > 0 ? 1u : 0u)) {  // what is not on its way is out of date
            c.outBytes -= c.out.back().size();
            c.out.pop_back();
        }
        QueueFresh(c);
        Queue(c, EncodeText(ConsoleMessage::ended, ending));
    }
    // A console that does not take its last screen within the bound goes without it.
    for (int wait = 0; wait <= finalFlushMs / finalFlushStepMs; ++wait) {
        std::vector<pollfd> fds;
        for (Client& c : server.clients) {
            Flush(c);
            if (!c.gone && !c.out.empty()) fds.push_back({c.fd, POLLOUT, 0});
        }
        if (fds.empty()) break;
        ::poll(fds.data(), fds.size(), finalFlushStepMs);
    }
    for (Client& c : server.clients) Close(c);
    server.clients.clear();
    ::close(server.listenFd);
    // Another door may have taken the name since (after the socket was removed by hand).
    struct stat info {};
    if (::lstat(server.path.c_str(), &info) == 0 && info.st_dev == server.device && info.st_ino == server.inode)
        ::unlink(server.path.c_str());
    server.listenFd = -1;
}

const std::string& LastTypingConsole() { return server.lastTypist; }
