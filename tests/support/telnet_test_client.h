#pragma once
// A telnet client for tests, on libtelnet: negotiates as the test asks, and keeps the data and
// the negotiations it received apart. Socket I/O stays with the test.
#include <cstddef>
// libtelnet.h uses size_t without declaring it.
#include <libtelnet.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

class TelnetTestClient {
public:
    // A client that takes binary mode both ways and lets the door echo.
    static constexpr std::array<telnet_telopt_t, 4> binaryClient = {{
        {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
        {-1, 0, 0},
    }};
    // An old-fashioned client: refuses binary mode, so it ends lines with CR LF or CR NUL.
    static constexpr std::array<telnet_telopt_t, 3> textClient = {{
        {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
        {-1, 0, 0},
    }};

    explicit TelnetTestClient(const telnet_telopt_t* options) {
        telnet_ = telnet_init(options, &TelnetTestClient::OnEvent, 0, this);
    }
    ~TelnetTestClient() { telnet_free(telnet_); }
    TelnetTestClient(const TelnetTestClient&) = delete;
    TelnetTestClient& operator=(const TelnetTestClient&) = delete;

    void Negotiate(unsigned char command, unsigned char option) { telnet_negotiate(telnet_, command, option); }
    void Subnegotiate(unsigned char option, const std::string& bytes) {
        telnet_subnegotiation(telnet_, option, bytes.data(), bytes.size());
    }
    void Command(unsigned char command) { telnet_iac(telnet_, command); }
    void Send(const std::string& bytes) { telnet_send(telnet_, bytes.data(), bytes.size()); }
    // Bytes for the socket, as the client would write them.
    std::string TakeWire() { return std::exchange(wire_, {}); }
    void Receive(const std::string& bytes) { telnet_recv(telnet_, bytes.data(), bytes.size()); }

    const std::string& Data() const { return data_; }
    std::string TakeData() { return std::exchange(data_, {}); }
    // (command, option) for every WILL, WONT, DO, DONT the client saw take effect.
    const std::vector<std::pair<int, int>>& Negotiations() const { return negotiations_; }
    bool Saw(int command, int option) const {
        for (const auto& n : negotiations_)
            if (n.first == command && n.second == option) return true;
        return false;
    }

private:
    static void OnEvent(telnet_t*, telnet_event_t* event, void* self) {
        auto& client = *static_cast<TelnetTestClient*>(self);
        switch (event->type) {
            case TELNET_EV_DATA: client.data_.append(event->data.buffer, event->data.size); break;
            case TELNET_EV_SEND: client.wire_.append(event->data.buffer, event->data.size); break;
            case TELNET_EV_WILL: client.negotiations_.emplace_back(TELNET_WILL, event->neg.telopt); break;
            case TELNET_EV_WONT: client.negotiations_.emplace_back(TELNET_WONT, event->neg.telopt); break;
            case TELNET_EV_DO: client.negotiations_.emplace_back(TELNET_DO, event->neg.telopt); break;
            case TELNET_EV_DONT: client.negotiations_.emplace_back(TELNET_DONT, event->neg.telopt); break;
            default: break;
        }
    }

    telnet_t* telnet_ = nullptr;
    std::string wire_;
    std::string data_;
    std::vector<std::pair<int, int>> negotiations_;
};
