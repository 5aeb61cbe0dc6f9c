#include "platform/host/telnet_session.h"

#include <cstddef>
// libtelnet.h uses size_t without declaring it.
#include <libtelnet.h>

#include <array>
#include <initializer_list>

#include "platform/base/control_codes.h"
#include "platform/base/table_checks.h"

namespace {
// What we take on: binary both ways, suppress-go-ahead both ways, and echo from our side only
// (the door echoes what it wants the caller to see). Everything else the caller asks for is
// refused by libtelnet's negotiation.
constexpr auto supportedOptions = std::to_array<telnet_telopt_t>({
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
});
static_assert(supportedOptions.back().telopt == -1, "libtelnet reads the table up to the -1 row");
static_assert(KeysUnique(supportedOptions, [](const telnet_telopt_t& o) { return o.telopt; }), "each option once");

namespace cmd {
constexpr std::uint8_t se = TELNET_SE, nop = TELNET_NOP, sb = TELNET_SB, will = TELNET_WILL, dont = TELNET_DONT,
                       iac = TELNET_IAC;
}
constexpr std::uint8_t optionCompress2 = TELNET_TELOPT_COMPRESS2;
// Longer subnegotiations are cut here: past its own limit (16 KiB) libtelnet hands the rest of
// one to the door as data. None that we take part in comes near this.
constexpr std::size_t subnegotiationLimit = 4096;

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
    Screen(bytes, size);
    data_ = &data;
    telnet_recv(telnet_, reinterpret_cast<const char*>(screened_.data()), screened_.size());
    data_ = nullptr;
}

void TelnetSession::Screen(const std::uint8_t* bytes, std::size_t size) {
    screened_.clear();
    for (std::size_t i = 0; i < size; ++i) ScreenByte(bytes[i]);
}

void TelnetSession::ScreenByte(std::uint8_t b) {
    const auto pass = [this](std::initializer_list<std::uint8_t> bytes) {
        screened_.insert(screened_.end(), bytes.begin(), bytes.end());
    };
    switch (screenState_) {
        case ScreenState::Data:
            pass({b});
            if (b == cmd::iac) screenState_ = ScreenState::Iac;
            return;
        case ScreenState::Iac:
            if (b == cmd::sb) {
                screenState_ = ScreenState::SbOption;  // SB goes on together with its option
                return;
            }
            if (b >= cmd::will && b <= cmd::dont) {
                verb_ = b;  // passed on with its option, or not at all
                screenState_ = ScreenState::Option;
                return;
            }
            pass({b});
            screenState_ = ScreenState::Data;
            return;
        case ScreenState::Option:
            // A request the same as the caller's last one about this option changes nothing and
            // gets no second answer: a stream of them must not make a stream of refusals.
            if (lastRequest_[b] == verb_) {
                pass({cmd::nop});  // ends the IAC already passed on
            } else {
                lastRequest_[b] = verb_;
                pass({verb_, b});
            }
            screenState_ = ScreenState::Data;
            return;
        case ScreenState::SbOption:
            if (b == optionCompress2) {
                pass({cmd::nop});  // ends the IAC already passed on
                screenState_ = ScreenState::Skip;
                return;
            }
            pass({cmd::sb, b});
            screenState_ = ScreenState::SbData;
            subnegotiationSize_ = 0;
            return;
        case ScreenState::SbData:
            if (b == cmd::iac) {
                screenState_ = ScreenState::SbIac;
            } else if (++subnegotiationSize_ > subnegotiationLimit) {
                pass({cmd::iac, cmd::se});
                screenState_ = ScreenState::Skip;
                return;
            }
            pass({b});
            return;
        case ScreenState::SbIac:
            if (b == cmd::se || b == cmd::iac) {
                pass({b});
                screenState_ = b == cmd::se ? ScreenState::Data : ScreenState::SbData;
                if (b == cmd::iac) ++subnegotiationSize_;
                return;
            }
            pass({cmd::se, cmd::iac});  // close the broken subnegotiation; b is a command
            screenState_ = ScreenState::Iac;
            ScreenByte(b);
            return;
        case ScreenState::Skip:
            if (b == cmd::iac) screenState_ = ScreenState::SkipIac;
            return;
        case ScreenState::SkipIac:
            if (b == cmd::se) {
                screenState_ = ScreenState::Data;
            } else if (b == cmd::iac) {
                screenState_ = ScreenState::Skip;
            } else {
                pass({cmd::iac});
                screenState_ = ScreenState::Iac;
                ScreenByte(b);
            }
            return;
    }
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
        if (!callerBinary_ && afterCr_ && (b == ascii::lineFeed || b == nul)) {
            afterCr_ = false;
            continue;
        }
        afterCr_ = b == ascii::carriageReturn;
        data_->push_back(b);
    }
}
