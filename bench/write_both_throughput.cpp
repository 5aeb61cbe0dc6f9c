// Bytes per second from WriteBoth to a caller on a socket, through the front and each driver as
// the door sends: one INT 14h call a character on the FOSSIL path; on the internal path each
// character waits for CTS and the holding register, is queued in the transmit ring and sent by
// the interrupt routine through the emulated 8250 and 8259s.
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "comm/comm_front.h"
#include "comm/uart_driver.h"
#include "platform/dos/clock.h"
#include "platform/pc/devices.h"
#include "platform/host/test_machine.h"
#include "runtime/door_state.h"
#include "runtime/output.h"

namespace {
const std::string textLine =
    "The quick brown fox jumps over the lazy dog; sysop chat waits for RIP callers.";  // + CR LF

struct Path {
    const char* name;
    CommDriver driver;
    std::size_t totalBytes;
};
constexpr std::array<Path, 2> paths = {{
    {"FOSSIL", CommDriver::Fossil, 64u * 1024 * 1024},
    {"internal UART driver -> 8250", CommDriver::InternalUart, 8u * 1024 * 1024},
}};

bool OpenLine(CommDriver driver) {
    UartInitAll();
    CommInit();
    PerComPort<std::uint16_t> bases;
    PerComPort<std::uint8_t> irqs;
    GetDefaultPortTable(bases, irqs);
    SetPortTable(bases, irqs);
    if (driver == CommDriver::Fossil)
        SelectFossil();
    else
        SelectInternalUart();
    CommOpen(1);
    CommSetSpeed(115200);
    return CommLineReady() && CommCarrier();
}

bool Measure(const Path& path) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return false;
    setenv("TOLVANE_COM1", ("fd:" + std::to_string(ends[0])).c_str(), 1);
    ResetMachineForTests();  // boots the cards and the FOSSIL driver with COM1 on the socket
    UseRealClock();

    std::atomic<std::size_t> received{0};
    std::thread caller([&] {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(ends[1], buffer, sizeof buffer);
            if (n <= 0) break;
            received += static_cast<std::size_t>(n);
        }
    });

    ResetDoorState();
    door.localMode = false;
    if (!OpenLine(path.driver)) {
        std::fprintf(stderr, "the %s path did not get COM1 up\n", path.name);
        close(ends[0]);
        close(ends[1]);
        caller.join();
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    while (sent < path.totalBytes) {
        WriteLineBoth(textLine);
        sent += textLine.size() + 2;
    }
    CommFlushOutput();
    CommClose();
    ShutdownDevices();  // the last bytes reach the line; the descriptor is ours to close
    close(ends[0]);
    caller.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(ends[1]);

    std::printf("WriteBoth -> %s -> socket caller: %.1f MB/s (%zu bytes in %.2f s, target 1 MB/s)\n", path.name,
                static_cast<double>(received) / seconds / 1e6, received.load(), seconds);
    return received == sent;
}
}  // namespace

int main() {
    bool ok = true;
    for (const Path& path : paths) ok = Measure(path) && ok;
    return ok ? 0 : 1;
}
