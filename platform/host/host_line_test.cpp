// The caller's line on the host: socket pairs, loopback TCP, telnet and a pseudo-terminal.
#include "platform/host/host_line.h"
#include "platform/pc/com_lines.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/text_screen.h"
#include "platform/host/host_sockets.h"
#include "platform/host/session_record.h"
#include "platform/pc/machine.h"
#include "support/line_test.h"
#include "support/telnet_test_client.h"

namespace {
using HostLineTest = LineTest;

// Bytes stay in the transmit queue until a pump or flush. ASSERT_TRUE leaves only this helper, so
// after a refused byte the test itself goes on.
void Queue(int comPort, const std::string& bytes) {
    for (char c : bytes) ASSERT_TRUE(ComLines().writeByte(comPort, static_cast<std::uint8_t>(c)));
}

// Does not pump, so it returns only what an earlier pump brought in; a NUL is kept as data.
std::string TakeReceived(int comPort) {
    std::string bytes;
    std::uint8_t b = 0;
    while (ComLines().readByte(comPort, b)) bytes.push_back(static_cast<char>(b));
    return bytes;
}

// Neither direction moves by itself: a written byte stays queued and an arrived one stays in the
// socket until MachinePump. The 0xFF, CR LF and NUL must pass unchanged on a line without the
// telnet option.
TEST_F(HostLineTest, HandedSocketCarriesBytesBothWaysInBatches) {
    const int caller = CallerPair(1);
    ASSERT_TRUE(OpenComLine(1));
    EXPECT_TRUE(ComLines().carrier(1));
    const std::string all(std::string("plain \xFF text \r\n") + std::string(1, '\0'));
    Queue(1, all);
    EXPECT_EQ(ReadWaiting(caller), "") << "output waits for the machine's pump";
    EXPECT_FALSE(ComLines().outputEmpty(1));
    MachinePump();
    EXPECT_EQ(ReadWaiting(caller), all);
    EXPECT_TRUE(ComLines().outputEmpty(1));

    WriteAll(caller, "keys\xFF");
    EXPECT_EQ(ComLines().received(1), 0u);
    MachinePump();
    EXPECT_EQ(ComLines().received(1), 5u);
    EXPECT_EQ(TakeReceived(1), "keys\xFF");
}

// The shutdown closes just the caller's sending side, which the line meets as end of input after
// three bytes. The loss is final: writes are refused, room is 0, idling brings no carrier back and
// another open fails.
TEST_F(HostLineTest, EndOfInputIsCarrierLossThatStays) {
    const int caller = CallerPair(1);
    ASSERT_TRUE(OpenComLine(1));
    WriteAll(caller, "bye");
    shutdown(caller, SHUT_WR);
    MachinePump();
    EXPECT_FALSE(ComLines().carrier(1));
    EXPECT_EQ(TakeReceived(1), "bye") << "what came before the hang-up is still read";
    EXPECT_FALSE(ComLines().writeByte(1, 'x'));
    EXPECT_EQ(ComLines().room(1), 0u);
    for (int i = 0; i < 10; ++i) MachineIdle();
    EXPECT_FALSE(ComLines().carrier(1));
    EXPECT_FALSE(OpenComLine(1));
    EXPECT_NE(ComLines().problem(1).find("gone"), std::string::npos);
}

bool operator==(const ComLineState& a, const ComLineState& b) {
    return a.carrier == b.carrier && a.dataWaiting == b.dataWaiting && a.room == b.room &&
           a.outputEmpty == b.outputEmpty;
}

// A device that answers a status from its last look while the change count stands still must
// never miss a change: whatever the interface does between two looks, a new state moved the count.
TEST_F(HostLineTest, EveryChangeOfTheLinesStateMovesItsChangeCount) {
    // The steps build on each other: the two bytes received give one read that leaves data and one
    // that empties it, and the queue can be filled only while the line is up, so hanging up and
    // closing come last.
    const int caller = CallerPair(1);
    ASSERT_TRUE(OpenComLine(1));
    WriteAll(caller, "ab");
    MachinePump();
    const std::uint64_t* changes = ComLines().changes(1);
    ASSERT_NE(changes, nullptr);
    const struct {
        const char* name;
        void (*step)();
    } steps[] = {
        {"a first byte queued", [] { ComLines().writeByte(1, 'x'); }},
        {"the queue purged", [] { ComLines().purgeOutput(1); }},
        {"a byte read, one left", [] { std::uint8_t b; ComLines().readByte(1, b); }},
        {"the last byte read", [] { std::uint8_t b; ComLines().readByte(1, b); }},
        {"all but one byte queued", [] { while (ComLines().room(1) > 1) ComLines().writeByte(1, 'y'); }},
        {"the last byte that fits", [] { ComLines().writeByte(1, 'z'); }},
        {"the door hung up", [] { ComLines().hangUp(1); }},
        {"the line closed", [] { ComLines().close(1); }},
    };
    for (const auto& s : steps) {
        const ComLineState before = ComLines().state(1);
        const std::uint64_t countBefore = *changes;
        s.step();
        if (!(ComLines().state(1) == before)) {
            EXPECT_NE(*changes, countBefore) << s.name;
        }
    }
}

// All rows use the same port, so each failed open must also leave the line ready for a new value
// and replace the previous problem. A row holds just a part of the expected text.
TEST_F(HostLineTest, UnsetBadAndUnreachablePortsDoNotOpenAndSayWhy) {
    struct Row {
        const char* value;  // nullptr: unset
        const char* problem;
    };
    const int closedFd = Keep(open("/dev/null", O_RDONLY | O_CLOEXEC));
    // A number 100 above a descriptor just opened is expected to be unused: if open gave 7, the
    // line is fd:107.
    const std::string closedFdLine = "fd:" + std::to_string(closedFd + 100);
    const Row rows[] = {
        {nullptr, "COM2 has no line: set TOLVANE_COM2"},
        {"", "COM2 has no line: set TOLVANE_COM2"},
        {"modem", "TOLVANE_COM2=modem: not a line"},
        {closedFdLine.c_str(), "is not open"},
        {"/nonexistent/ttyS9", "/nonexistent/ttyS9"},
        {"/dev/null", "not a serial device"},
        {"connect:127.0.0.1:1", "COM2 (connect:127.0.0.1:1): Connection refused"},
    };
    for (const Row& row : rows) {
        if (row.value == nullptr)
            unsetenv("TOLVANE_COM2");
        else
            SetLine(2, row.value);
        EXPECT_EQ(HostLineConfigured(2), row.value != nullptr && row.value[0] != '\0');
        EXPECT_FALSE(OpenComLine(2)) << (row.value ? row.value : "unset");
        EXPECT_NE(ComLines().problem(2).find(row.problem), std::string::npos) << ComLines().problem(2);
        EXPECT_FALSE(ComLines().carrier(2));
    }
    EXPECT_FALSE(OpenComLine(0));
    EXPECT_FALSE(OpenComLine(5));
    EXPECT_FALSE(ComLines().carrier(5));
    EXPECT_FALSE(ComLines().writeByte(5, 'x'));
}

// Port 0 lets the kernel choose, so the test asks the line for the number. The kernel completes
// the call on the listening socket before anything accepts it. Once OpenComLine has the caller,
// the listener must be gone: its port reads 0.
TEST_F(HostLineTest, ListenTakesOneCallerOnLoopbackThenStopsListening) {
    SetLine(1, "listen:0");
    ASSERT_TRUE((ComLines().open(1) != ComLineOpening::failed));
    const int port = HostLineListeningPort(1);
    ASSERT_GT(port, 0);
    EXPECT_FALSE(ComLines().carrier(1)) << "no caller yet";
    const int caller = Keep(CallLoopback(port));
    ASSERT_GE(caller, 0);
    ASSERT_TRUE(OpenComLine(1));
    EXPECT_EQ(ScreenRowText(1), "COM1 waits for a caller on 127.0.0.1:" + std::to_string(port));
    EXPECT_TRUE(ComLines().carrier(1));
    EXPECT_EQ(HostLineListeningPort(1), 0);
    EXPECT_LT(Keep(CallLoopback(port)), 0) << "a second caller finds nobody listening";

    Queue(1, "hello");
    ASSERT_TRUE(FlushComLine(1));
    EXPECT_EQ(ReadWaiting(caller), "hello");
    WriteAll(caller, "hi");
    MachinePump();
    EXPECT_EQ(TakeReceived(1), "hi");

    // A reset from the caller's side is carrier loss too.
    const linger abort{1, 0};
    setsockopt(caller, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    WriteAll(caller, "x");
    shutdown(caller, SHUT_RDWR);
    MachinePump();
    MachinePump();
    EXPECT_FALSE(ComLines().carrier(1));
}

// The listener accepts only after OpenComLine has returned: the kernel finishes the handshake from
// the listen queue, so one thread can play both ends.
TEST_F(HostLineTest, ConnectCallsOutToTheNamedPort) {
    int port = 0;
    const int listener = Keep(ListenOnLoopback(port));
    ASSERT_GE(listener, 0);
    SetLine(3, "connect:127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(OpenComLine(3)) << ComLines().problem(3);
    const int peer = Keep(accept(listener, nullptr, nullptr));
    ASSERT_GE(peer, 0);
    Queue(3, "out");
    ASSERT_TRUE(FlushComLine(3));
    EXPECT_EQ(ReadWaiting(peer), "out");
    close(peer);
    for (int i = 0; i < 5 && ComLines().carrier(3); ++i) MachineIdle();
    EXPECT_FALSE(ComLines().carrier(3));
}

// False also when the option cannot be read, as on a socket that is not TCP.
bool NoDelay(int fd) {
    int on = 0;
    socklen_t size = sizeof on;
    return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 && on != 0;
}

// A screen's last bytes must not wait for the caller's delayed acknowledgement: every TCP socket
// to a caller sends at once. A handed one gets its setting back when the door lets go.
TEST_F(HostLineTest, EveryTcpSocketToACallerSendsWithoutDelay) {
    // AcceptCaller and StartCall turn the option on themselves. The plain client socket starts
    // with it off, so the same descriptor can then be handed to a line to show the option going on
    // at open and back at close.
    std::string error;
    const int listener = Keep(ListenForCaller("", 0, error));
    ASSERT_GE(listener, 0) << error;
    const int called = Keep(CallLoopback(BoundPort(listener)));
    int accepted = -1;
    for (int i = 0; i < 1000 && accepted < 0; ++i) accepted = Keep(AcceptCaller(listener, error));
    ASSERT_GE(accepted, 0) << error;
    EXPECT_TRUE(NoDelay(accepted)) << "listen";
    EXPECT_FALSE(NoDelay(called)) << "a socket left as it is made";
    // StartCall may return while the connection is still being made; the option already reads as
    // on because it is set before connect.
    const int calling = Keep(StartCall("127.0.0.1", BoundPort(listener), error));
    EXPECT_TRUE(NoDelay(calling)) << "connect";

    SetLine(2, "fd:" + std::to_string(called));
    ASSERT_TRUE(OpenComLine(2));
    EXPECT_TRUE(NoDelay(called)) << "handed";
    ComLines().close(2);
    EXPECT_FALSE(NoDelay(called)) << "the board's setting back";
}

// With a caller that reads nothing, the small send buffer fills first, then the line's queue.
// Waiting for room must end after hostLineStallMs, at most 100 ms over, and take carrier with it,
// so the flush fails too. Bytes still queued never arrive.
TEST_F(HostLineTest, StalledPeerMakesWaitingForRoomAndFlushingGiveUp) {
    const int caller = CallerPair(1);
    SetSendBuffer(DoorEnd(), 4096);
    ASSERT_TRUE(OpenComLine(1));
    std::size_t queued = 0;
    for (int i = 0; i < 4'000'000 && ComLines().room(1) > 0; ++i) {
        ComLines().writeByte(1, 'a');
        ++queued;
        if (i % 1024 == 0) MachinePump();
    }
    ASSERT_EQ(ComLines().room(1), 0u) << "the queue is bounded";
    ASSERT_TRUE(ComLines().carrier(1));
    const std::uint64_t startMs = MonotonicMs();
    EXPECT_FALSE(WaitForComLineRoom(1));
    const std::uint64_t waitedMs = MonotonicMs() - startMs;
    EXPECT_GE(waitedMs, hostLineStallMs);
    EXPECT_LE(waitedMs, hostLineStallMs + 100);
    EXPECT_FALSE(ComLines().carrier(1)) << "a peer that takes nothing has gone";
    EXPECT_FALSE(FlushComLine(1));
    EXPECT_LT(ReadWaiting(caller).size(), queued);
}

// The caller reads nothing until the flush is over, so progress stops once the socket is full and
// the flush gives up, no earlier than hostLineStallMs. Bytes the socket had taken can still be
// read.
TEST_F(HostLineTest, FlushWaitsOnlyWhileThePeerKeepsTaking) {
    const int caller = CallerPair(1);
    SetSendBuffer(DoorEnd(), 4096);
    ASSERT_TRUE(OpenComLine(1));
    // More than the socket holds: the flush must wait for the peer, which reads only after it.
    for (int i = 0; i < 20000; ++i) ComLines().writeByte(1, 'b');
    const std::uint64_t startMs = MonotonicMs();
    EXPECT_FALSE(FlushComLine(1));
    EXPECT_GE(MonotonicMs() - startMs, hostLineStallMs);
    EXPECT_FALSE(ReadWaiting(caller).empty());
}

// A data byte 0xFF goes out as two on a telnet line. If the socket stops between them, a purge
// that dropped the second would make the peer take the next byte as a command. Some output may
// therefore remain after the purge, and the loop drains it.
TEST_F(HostLineTest, PurgeDropsWhatIsQueuedButNotHalfAnEscape) {
    const int caller = CallerPair(1, ",telnet");
    SetSendBuffer(DoorEnd(), 4096);
    ASSERT_TRUE(OpenComLine(1));
    for (int i = 0; i < 30000; ++i) ComLines().writeByte(1, 0xFF);
    MachinePump();
    ASSERT_FALSE(ComLines().outputEmpty(1));
    ComLines().purgeOutput(1);
    std::string wire;
    for (int i = 0; i < 200 && !ComLines().outputEmpty(1); ++i) {
        wire += ReadWaiting(caller);
        MachinePump();
    }
    wire += ReadWaiting(caller);
    ASSERT_TRUE(ComLines().outputEmpty(1));
    TelnetTestClient client(TelnetTestClient::binaryClient.data());
    client.Receive(wire);
    EXPECT_LT(client.Data().size(), 30000u);
    EXPECT_EQ(client.Data(), std::string(client.Data().size(), '\xFF')) << "every 0xFF arrived whole";
}

// A peer that takes a little at a time: the caller's recording holds each byte once, in order.
TEST_F(HostLineTest, TheCallersRecordingHoldsEachByteOnceWhateverThePeerTakesAtATime) {
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("tolvane-line-record-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    setenv("TOLVANE_RECORD", directory.c_str(), 1);
    SessionRecordStart();
    unsetenv("TOLVANE_RECORD");
    const int caller = CallerPair(1);
    SetSendBuffer(DoorEnd(), 4096);
    ASSERT_TRUE(OpenComLine(1));
    std::string sent;
    // The letters run a to z and start again, so a lost, repeated or swapped byte puts the text
    // out of step: byte 26 is a again and byte 29999 is v.
    for (int i = 0; i < 30000; ++i) sent += static_cast<char>('a' + i % 26);
    for (const char c : sent) ComLines().writeByte(1, static_cast<std::uint8_t>(c));
    std::string received;
    // Reading after each pump makes room in the small socket again, so output leaves in parts;
    // bytes offered but not yet taken must not be recorded twice.
    for (int i = 0; i < 1000 && received.size() < sent.size(); ++i) {
        MachinePump();
        received += ReadWaiting(caller);
    }
    SessionRecordStop();
    EXPECT_EQ(received, sent);
    std::string recorded;  // the text of every output event: [seconds, "o", "text"]
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (!entry.path().string().ends_with("-caller.cast")) continue;
        std::ifstream cast(entry.path());
        std::string line;
        std::getline(cast, line);  // the header
        while (std::getline(cast, line)) {
            const std::size_t text = line.find("\"o\", \"");
            // Skips the six characters of the marker and leaves off the closing quote and bracket:
            // in [1.0, "o", "ab"] the marker is at 6 and the line is 16 long, so 2 characters from
            // 12 are taken, ab.
            if (text != std::string::npos && line.ends_with("\"]")) recorded += line.substr(text + 6, line.size() - text - 8);
        }
    }
    std::filesystem::remove_all(directory);
    EXPECT_EQ(recorded.size(), sent.size());
    EXPECT_TRUE(recorded == sent) << "each byte once, in order";
}

// On a line it accepted itself the door speaks first: its offers arrive before the client has sent
// anything. Of what the client then sends, only data may reach the program, and three unwanted
// options must be refused.
TEST_F(HostLineTest, TelnetNegotiatesAndKeepsProtocolBytesFromTheDoor) {
    SetLine(1, "listen:0,telnet");
    ASSERT_TRUE((ComLines().open(1) != ComLineOpening::failed));
    const int caller = Keep(CallLoopback(HostLineListeningPort(1)));
    ASSERT_GE(caller, 0);
    const int on = 1;  // the client's bytes go one by one, not gathered until acknowledged
    setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ASSERT_TRUE(OpenComLine(1));
    MachinePump();
    TelnetTestClient client(TelnetTestClient::binaryClient.data());
    client.Receive(ReadWaiting(caller));
    EXPECT_TRUE(client.Saw(TELNET_DO, TELNET_TELOPT_BINARY)) << "door: WILL BINARY";
    EXPECT_TRUE(client.Saw(TELNET_WILL, TELNET_TELOPT_BINARY)) << "door: DO BINARY";
    EXPECT_TRUE(client.Saw(TELNET_WILL, TELNET_TELOPT_SGA));
    EXPECT_TRUE(client.Saw(TELNET_WILL, TELNET_TELOPT_ECHO));

    // The client's own wishes, commands and data, fed a byte at a time so every sequence is
    // split at every point.
    client.Negotiate(TELNET_WILL, TELNET_TELOPT_NAWS);
    // Width 80 and height 24, two bytes each. The length 4 is given because the first byte is NUL
    // and would end the string at once.
    client.Subnegotiate(TELNET_TELOPT_NAWS, std::string("\x00\x50\x00\x18", 4));
    client.Negotiate(TELNET_WILL, TELNET_TELOPT_TTYPE);
    client.Negotiate(TELNET_DO, TELNET_TELOPT_LINEMODE);
    client.Send("a\xFF");
    client.Command(TELNET_NOP);
    client.Command(TELNET_AYT);
    client.Send("b\r\n");
    for (char byte : client.TakeWire()) {
        WriteAll(caller, std::string(1, byte));
        MachinePump();
    }
    // The literal is split because b is a hex digit and would be read as part of the escape before
    // it. CR LF stays whole in binary mode.
    EXPECT_EQ(TakeReceived(1), "a\xFF" "b\r\n");

    const std::string answers = ReadWaiting(caller);
    // FF FE is IAC DONT and FF FC is IAC WONT; the last byte is the option: 1F (31) window size,
    // 18 (24) terminal type, 22 (34) line mode.
    EXPECT_NE(answers.find("\xFF\xFE\x1F"), std::string::npos) << "DONT NAWS";
    EXPECT_NE(answers.find("\xFF\xFE\x18"), std::string::npos) << "DONT TTYPE";
    EXPECT_NE(answers.find("\xFF\xFC\x22"), std::string::npos) << "WONT LINEMODE";
    client.Receive(answers);

    Queue(1, "x\xFFy");
    MachinePump();
    const std::string wire = ReadWaiting(caller);
    EXPECT_EQ(wire, "x\xFF\xFFy") << "0xFF doubled on the way out";
    client.Receive(wire);
    EXPECT_EQ(client.TakeData(), "x\xFFy");
}

// A board that hands over its caller's raw telnet connection has negotiated already: the door
// opens nothing, yet answers what the caller asks and keeps the protocol out of the data.
TEST_F(HostLineTest, HandedTelnetSocketOpensNoNegotiationButAnswersAndScreens) {
    // The first pump must send nothing, unlike on a listening line. Requests are still answered:
    // window size is refused, echo is agreed to with FF FB 01 (IAC WILL ECHO), and a data byte
    // 0xFF is still doubled on the wire.
    const int caller = CallerPair(1, ",telnet");
    ASSERT_TRUE(OpenComLine(1));
    MachinePump();
    EXPECT_EQ(ReadWaiting(caller), "");

    TelnetTestClient client(TelnetTestClient::binaryClient.data());
    client.Negotiate(TELNET_WILL, TELNET_TELOPT_NAWS);
    client.Negotiate(TELNET_DO, TELNET_TELOPT_ECHO);
    client.Send("k\xFF");
    WriteAll(caller, client.TakeWire());
    MachinePump();
    EXPECT_EQ(TakeReceived(1), "k\xFF");
    const std::string answers = ReadWaiting(caller);
    EXPECT_NE(answers.find("\xFF\xFE\x1F"), std::string::npos) << "DONT NAWS";
    EXPECT_NE(answers.find("\xFF\xFB\x01"), std::string::npos) << "WILL ECHO";

    Queue(1, "\xFF");
    MachinePump();
    EXPECT_EQ(ReadWaiting(caller), "\xFF\xFF");
}

// Outside binary mode CR LF and CR NUL both arrive as one CR. The line has to remember a CR
// between reads: the LF after "one" comes in the second write, the LF after "three" in the last.
TEST_F(HostLineTest, TelnetLineEndsOutsideBinaryModeArriveAsCarriageReturn) {
    const int caller = CallerPair(1, ",telnet");
    ASSERT_TRUE(OpenComLine(1));
    MachinePump();
    TelnetTestClient client(TelnetTestClient::textClient.data());
    client.Receive(ReadWaiting(caller));
    EXPECT_FALSE(client.Saw(TELNET_WILL, TELNET_TELOPT_BINARY));
    client.Send(std::string("one\r\ntwo\r\0three\r", 16));
    const std::string wire = client.TakeWire();
    WriteAll(caller, wire.substr(0, 4));  // split between CR and LF
    MachinePump();
    WriteAll(caller, wire.substr(4));
    MachinePump();
    WriteAll(caller, std::string("\n", 1));
    MachinePump();
    EXPECT_EQ(TakeReceived(1), "one\rtwo\rthree\r");
}

// Terminal settings belong to the device, not to a descriptor, so tcgetattr on the test's own
// slave end shows what the line changed. The master end plays the modem.
TEST_F(HostLineTest, SerialDeviceIsRawAtTheLineSpeedAndRestoredOnClose) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    Keep(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    SetLine(4, ttyname(slave));
    ASSERT_TRUE(OpenComLine(4)) << ComLines().problem(4);
    EXPECT_TRUE(ComLines().carrier(4));
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // With CLOCAL set the driver would ignore the modem's carrier signal, and a hang-up could go
    // unnoticed.
    EXPECT_EQ(raw.c_cflag & CLOCAL, 0u);

    ComLines().setSpeed(4, 2400);
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    EXPECT_EQ(cfgetospeed(&raw), static_cast<speed_t>(B2400));

    // The pseudo-terminal hands bytes on in the kernel's own time: wait for them (bounded).
    Queue(4, "ring\n");
    ASSERT_TRUE(FlushComLine(4));
    pollfd readable{master, POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, 2000), 1);
    char buffer[16] = {};
    // Five bytes are "ring" and LF; output processing could turn the LF into CR LF, making six.
    EXPECT_EQ(read(master, buffer, sizeof buffer), 5) << "no output processing: LF stays LF";
    WriteAll(master, "ata\r");
    std::string received;
    for (int i = 0; i < 2000 && received.size() < 4; ++i) {
        MachineIdle();
        received += TakeReceived(4);
        if (received.size() < 4) {
            // Waits up to 1 ms for input without reading it: bytes read here would be missing from
            // the line.
            pollfd input{slave, POLLIN, 0};
            poll(&input, 1, 1);
        }
    }
    EXPECT_EQ(received, "ata\r") << "no input processing";

    ComLines().close(4);
    termios restored{};
    ASSERT_EQ(tcgetattr(slave, &restored), 0);
    EXPECT_NE(restored.c_lflag & ICANON, 0u);

    ASSERT_TRUE(OpenComLine(4));
    close(master);  // the modem hangs up
    MachinePump();
    EXPECT_FALSE(ComLines().carrier(4));
}

}  // namespace
