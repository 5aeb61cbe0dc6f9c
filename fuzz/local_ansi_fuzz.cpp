// Text for the caller's ANSI terminal through LocalAnsiWrite, in chunks cut at awkward places,
// inside a window the input chooses: the cursor never leaves the window and nothing outside the
// window changes (the status row among it).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ansi/local_ansi.h"
#include "fuzz_support.h"
#include "platform/dos/text_screen.h"

namespace {
struct Window {
    int left, top, right, bottom;
};
// The door's own window above the status row, the whole screen, and two small ones.
constexpr auto windows = std::to_array<Window>({{1, 1, 80, 24}, {1, 1, 80, 25}, {10, 5, 30, 12}, {80, 25, 80, 25}});
static_assert(std::ranges::all_of(windows, [](const Window& w) {
    return 1 <= w.left && w.left <= w.right && w.right <= screenColumns && 1 <= w.top && w.top <= w.bottom &&
           w.bottom <= screenLines;
}), "windows on the screen");

std::array<ScreenCell, screenColumns * screenLines> Cells() {
    std::array<ScreenCell, screenColumns * screenLines> cells{};
    for (int row = 1; row <= screenLines; ++row)
        for (int column = 1; column <= screenColumns; ++column)
            cells[(row - 1) * screenColumns + column - 1] = ScreenCellAt(column, row);
    return cells;
}

bool Inside(const Window& w, int column, int row) {
    return column >= w.left && column <= w.right && row >= w.top && row <= w.bottom;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    FreshDoor(1000);
    // Something to lose outside the window.
    for (int row = 1; row <= screenLines; ++row) {
        MoveCursor(1, row);
        StandardWrite(std::string(40, '#'));
    }
    const Window& w = windows[data[0] % windows.size()];
    SetWindow(w.left, w.top, w.right, w.bottom);
    const auto before = Cells();

    for (std::size_t at = 1; at < size;) {
        const std::size_t n = std::min<std::size_t>(1 + data[at] % 32, size - at);
        LocalAnsiWrite(std::string_view(reinterpret_cast<const char*>(data + at), n));
        at += n;
        FUZZ_CHECK(CursorX() >= 1 && CursorX() <= w.right - w.left + 1);
        FUZZ_CHECK(CursorY() >= 1 && CursorY() <= w.bottom - w.top + 1);
        FUZZ_CHECK(Inside(w, CursorScreenColumn(), CursorScreenRow()));
    }
    const auto after = Cells();
    for (int row = 1; row <= screenLines; ++row)
        for (int column = 1; column <= screenColumns; ++column) {
            if (Inside(w, column, row)) continue;
            const std::size_t i = static_cast<std::size_t>((row - 1) * screenColumns + column - 1);
            FUZZ_CHECK(after[i].character == before[i].character && after[i].attribute == before[i].attribute);
        }
    return 0;
}
