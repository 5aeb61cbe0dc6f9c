#pragma once
// The telnet protocol on a caller's socket: our option negotiation, every command and option the
// caller sends taken out of the byte stream, 0xFF doubled on the way out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct telnet_t;
union telnet_event_t;

class TelnetSession {
public:
    // wire: where bytes for the socket go (negotiation, answers, escaped data).
    explicit TelnetSession(std::vector<std::uint8_t>& wire);
    ~TelnetSession();
    TelnetSession(const TelnetSession&) = delete;
    TelnetSession& operator=(const TelnetSession&) = delete;

    // Our side of the negotiation, sent once when the caller is connected.
    void Start();
    // Bytes from the socket: the caller's data is appended to data; answers go to the wire.
    void Receive(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& data);
    // The door's bytes, escaped for the wire.
    void Send(const std::uint8_t* bytes, std::size_t size);
    // The protocol state cannot go on (the connection should count as lost).
    bool Failed() const { return failed_; }

private:
    static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
    void Handle(const telnet_event_t& event);
    void AcceptData(const std::uint8_t* bytes, std::size_t size);
    void Screen(const std::uint8_t* bytes, std::size_t size);
    void ScreenByte(std::uint8_t b);

    // The caller's stream as libtelnet is given it: a subnegotiation that an IAC and anything but
    // SE or IAC breaks off is closed with SE first, an overlong one is cut, and COMPRESS2
    // subnegotiations are dropped. libtelnet mishandles the first two (the rest of the
    // subnegotiation reaches the door as data) and would start inflating on the third.
    enum class ScreenState : std::uint8_t { Data, Iac, Option, SbOption, SbData, SbIac, Skip, SkipIac };
    ScreenState screenState_ = ScreenState::Data;
    std::size_t subnegotiationSize_ = 0;
    std::uint8_t verb_ = 0;                        // WILL, WONT, DO or DONT waiting for its option
    std::array<std::uint8_t, 256> lastRequest_{};  // the caller's last verb for each option, or 0
    std::vector<std::uint8_t> screened_;

    telnet_t* telnet_ = nullptr;
    std::vector<std::uint8_t>& wire_;
    std::vector<std::uint8_t>* data_ = nullptr;
    bool callerBinary_ = false;  // the caller agreed to send in binary mode
    bool afterCr_ = false;
    bool failed_ = false;
};
