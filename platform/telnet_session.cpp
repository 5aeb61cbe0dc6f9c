#include "platform/telnet_session.h"

#include <libtelnet.h>

#include <array>

namespace {
// What we take on: binary both ways, suppress-go-ahead both ways, and echo from our side only
// (the door echoes what it wants the caller to see). Everything else the caller asks for is
// refused by libtelnet's negotiation.
constexpr std::array<telnet_telopt_t, 4> supportedOptions = {{
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
}};
static_assert(supportedOptions.size() == 4);

constexpr std::uint8_t carriageReturn = 13;
constexpr std::uint8_t lineFeed = 10;
constexpr std::uint8_t nul = 0;
}  // namespace

TelnetSession::TelnetSession(std::vector<std::uint8_t>& wire) : wire_(wire) {
    telnet_ = telnet_init(supportedOptions.data(), &TelnetSession::OnEvent, 0, this);
    failed_ = telnet_ == nullptr;
}

TelnetSession::~TelnetSession() {
    if (telnet_ != nullptr) telnet_free(telnet_);
}

void TelnetSession::Start() {
    if (failed_) return;
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
}

void TelnetSession::Receive(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& data) {
    if (failed_ || size == 0) return;
    data_ = &data;
    telnet_recv(telnet_, reinterpret_cast<const char*>(bytes), size);
    data_ = nullptr;
}

void TelnetSession::Send(const std::uint8_t* bytes, std::size_t size) {
    if (failed_ || size == 0) return;
    telnet_send(telnet_, reinterpret_cast<const char*>(bytes), size);
}

void TelnetSession::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
    static_cast<TelnetSession*>(self)->Handle(*event);
}

void TelnetSession::Handle(const telnet_event_t& event) {
    switch (event.type) {
        case TELNET_EV_DATA:
            AcceptData(reinterpret_cast<const std::uint8_t*>(event.data.buffer), event.data.size);
            break;
        case TELNET_EV_SEND:
            wire_.insert(wire_.end(), event.data.buffer, event.data.buffer + event.data.size);
            break;
        case TELNET_EV_WILL:
            if (event.neg.telopt == TELNET_TELOPT_BINARY) callerBinary_ = true;
            break;
        case TELNET_EV_WONT:
            if (event.neg.telopt == TELNET_TELOPT_BINARY) callerBinary_ = false;
            break;
        case TELNET_EV_ERROR: failed_ = true; break;
        default: break;  // commands, subnegotiations and warnings never reach the door
    }
}

// Outside binary mode a telnet client ends a line with CR LF or CR NUL; the door wants the CR
// alone, as a terminal on a modem line sends it.
void TelnetSession::AcceptData(const std::uint8_t* bytes, std::size_t size) {
    if (data_ == nullptr) return;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = bytes[i];
        if (!callerBinary_ && afterCr_ && (b == lineFeed || b == nul)) {
            afterCr_ = false;
            continue;
        }
        afterCr_ = b == carriageReturn;
        data_->push_back(b);
    }
}
