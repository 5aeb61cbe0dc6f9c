#pragma once
// The far end of each COM port's cable (1..comPortCount): the lines the machine's serial devices
// (the FOSSIL driver, the UART cards) talk to. The host side plugs its lines in at boot through
// ConnectComLines; until then every port is a line with nothing attached.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/com_port_settings.h"  // the setting that names each port's line
#include "platform/dos/com_ports.h"

// The line as a status poll sees it, all at once, from the state its last pump left.
struct ComLineState {
    bool carrier = false;
    bool dataWaiting = false;
    bool room = false;  // CTS: a byte can be queued
    bool outputEmpty = true;
};

struct ComLineService {
    bool (*open)(int com);            // brings the line up (may wait, bounded); true when it is up
    std::string (*problem)(int com);  // why open failed, in words for the sysop
    void (*close)(int com);
    void (*hangUp)(int com);  // DTR dropped: the caller's connection is ended
    bool (*carrier)(int com);
    std::size_t (*received)(int com);  // bytes waiting
    bool (*readByte)(int com, std::uint8_t& byte);
    std::size_t (*room)(int com);  // CTS: space to queue output
    bool (*outputEmpty)(int com);
    bool (*writeByte)(int com, std::uint8_t byte);
    void (*purgeOutput)(int com);
    bool (*waitForRoom)(int com);  // waits at the idle point; false when the carrier went
    bool (*flush)(int com);
    void (*setSpeed)(int com, long bitsPerSecond);
    ComLineState (*state)(int com);  // one call for what a status poll asks before every character
};
void ConnectComLines(const ComLineService& service);
void DisconnectComLines();
const ComLineService& ComLines();

// Opens COM com's line for a device (the FOSSIL driver, a serial card). When it does not come up,
// the problem goes to the text screen, where the sysop reads which setting to fix.
bool OpenComLine(int com);

// Visits each comma-separated part of a setting's value, the line's form first; the serial card
// reads its jumpers from the parts, the host line its form and options.
template <typename Visit>
void ForEachComSettingPart(std::string_view value, Visit visit) {
    for (;;) {
        const std::size_t comma = value.find(',');
        visit(value.substr(0, comma));
        if (comma == std::string_view::npos) return;
        value.remove_prefix(comma + 1);
    }
}
