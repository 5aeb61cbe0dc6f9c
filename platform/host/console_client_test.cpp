/*
 * Checks the greeting over a real socket pair, with no door process and no second thread. Greeting
 * writes the door's answer into the socket before GreetDoor runs, so the answer is waiting when
 * the hello goes out. The tests then look at what GreetDoor returned and, where the door's end is
 * still open, at the hello that reached it.
 */
#include "platform/host/console_client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace {
// The console's end and the door's end of one connection, the door's answer written beforehand.
struct Greeting {
    int console = -1;
    int door = -1;
    explicit Greeting(const std::string& answer) {
        int ends[2];
        // On failure both ends stay -1, and the destructor closes nothing.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        console = ends[0];
        door = ends[1];
        if (!answer.empty()) {
            EXPECT_EQ(::write(door, answer.data(), answer.size()), ssize_t(answer.size()));
        }
    }
    ~Greeting() {
        for (int fd : {console, door})
            if (fd >= 0) ::close(fd);
    }
    void DoorCloses() {
        ::close(door);
        // Marks the end as closed, so the destructor does not close the same number twice.
        door = -1;
    }
    // What the door got: the first frame on its end.
    std::optional<ConsoleFrame> Received() const {
        char buffer[256];
        // Does not wait: GreetDoor has sent the hello before it returns, so it is already here,
        // and a missing one fails the test at once.
        const ssize_t n = ::recv(door, buffer, sizeof buffer, MSG_DONTWAIT);
        ConsoleFrameReader reader(consoleClientPayloadLimit);
        if (n > 0) reader.Feed(buffer, static_cast<std::size_t>(n));
        return reader.Next();
    }
};

TEST(GreetDoor, TheDoorsAnswerIsReadWhenItClosedBeforeTheHelloWentOut) {
    Greeting greeting(EncodeText(ConsoleMessage::refused, "refused: nobody is not the door's user"));
    // Bytes written before the close can still be read at the other end, though the hello's send
    // now fails.
    greeting.DoorCloses();
    ConsoleFrameReader reader(consoleDoorPayloadLimit);
    const std::optional<ConsoleFrame> answer = GreetDoor(greeting.console, ConsolePurpose::watch, reader);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->type, ConsoleMessage::refused);
    EXPECT_EQ(ParseText(answer->payload), "refused: nobody is not the door's user");
}

TEST(GreetDoor, TheHelloNamesThePurposeAndTheAnswerFollows) {
    for (const ConsolePurpose purpose : {ConsolePurpose::watch, ConsolePurpose::query}) {
        Greeting greeting(EncodeWelcome());
        ConsoleFrameReader reader(consoleDoorPayloadLimit);
        const std::optional<ConsoleFrame> answer = GreetDoor(greeting.console, purpose, reader);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->type, ConsoleMessage::welcome);
        const std::optional<ConsoleFrame> hello = greeting.Received();
        ASSERT_TRUE(hello.has_value());
        EXPECT_EQ(hello->type, ConsoleMessage::hello);
        std::uint8_t version = 0;
        ConsolePurpose sent{};
        ASSERT_TRUE(ParseHello(hello->payload, version, sent));
        EXPECT_EQ(version, consoleProtocolVersion);
        EXPECT_EQ(sent, purpose);
    }
}

TEST(GreetDoor, ADoorThatClosesWithoutAWordGivesNoAnswer) {
    Greeting greeting("");
    greeting.DoorCloses();
    ConsoleFrameReader reader(consoleDoorPayloadLimit);
    // The read meets end of file, so this returns without using up the answer wait.
    EXPECT_FALSE(GreetDoor(greeting.console, ConsolePurpose::query, reader).has_value());
}
}  // namespace
