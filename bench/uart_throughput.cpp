// Bytes per second from WriteBoth to a caller on a socket, through the front, the door's own
// interrupt-driven UART driver, the emulated 8250 and 8259s and the host line: every character
// waits for CTS and the holding register, is queued in the transmit ring and sent by the interrupt
// routine, as the door sends it.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "comm/comm_front.h"
#include "comm/uart_driver.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/machine.h"
#include "runtime/door_state.h"
#include "runtime/output.h"

namespace {
constexpr std::size_t totalBytes = 8u * 1024 * 1024;
const std::string textLine =
    "The quick brown fox jumps over the lazy dog; sysop chat waits for RIP callers.";  // + CR LF
}  // namespace

int main() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return 1;
    setenv("TOLVANE_COM1", ("fd:" + std::to_string(ends[0])).c_str(), 1);
    ResetMachineForTests();  // boots the cards with COM1 plugged into the socket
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
    UartInitAll();
    CommInit();
    std::array<std::uint16_t, 4> bases;
    std::array<std::uint8_t, 4> irqs;
    GetDefaultPortTable(bases, irqs);
    SetPortTable(bases, irqs);
    SelectInternalUart();
    CommOpen(1);
    CommSetSpeed(115200);
    if (!CommLineReady() || !CommCarrier()) {
        std::fprintf(stderr, "the internal driver did not get COM1 up\n");
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    while (sent < totalBytes) {
        WriteLineBoth(textLine);
        sent += textLine.size() + 2;
    }
    CommFlushOutput();
    CommClose();
    ShutdownDevices();  // the cards hand their last bytes to the line, which then closes
    close(ends[0]);
    caller.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(ends[1]);

    const double megabytesPerSecond = static_cast<double>(received) / seconds / 1e6;
    std::printf("WriteBoth -> internal UART driver -> 8250 -> socket caller: %.1f MB/s (%zu bytes in %.2f s, target 1 MB/s)\n",
                megabytesPerSecond, received.load(), seconds);
    return received == sent ? 0 : 1;
}
