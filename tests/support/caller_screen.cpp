/*
 * Feeds the door's bytes to a libvterm terminal and answers questions about the resulting cells.
 * Row and FindRow give the text, Foreground and Background translate libvterm's colours into PC
 * numbers. Cells are read afresh on each call, so the answers follow the latest Feed.
 */
#include "support/caller_screen.h"

#include <vterm.h>

namespace {
constexpr int rows = 25;
constexpr int columns = 80;
constexpr int lightGrey = 7;
constexpr int black = 0;
// ANSI colour order (red before blue) to the PC's (blue before red).
constexpr int pcFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

VTermScreenCell CellAt(VTermScreen* screen, int row, int column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    return cell;
}

int PcColour(const VTermColor& colour, bool bold, int fallback) {
    if (!VTERM_COLOR_IS_INDEXED(&colour)) return fallback;
    const int index = colour.indexed.idx;
    // Indexes from 16 up, like RGB colours, have no PC number here and give the fallback.
    if (index >= 16) return fallback;
    // ANSI red, 1, becomes 4, and bright red, 9, becomes 12. Bold also lifts 4 to 12, but the pc <
    // 8 test keeps a colour that is already bright from being raised twice.
    const int pc = pcFromAnsi[index % 8] + (index >= 8 ? 8 : 0);
    return bold && pc < 8 ? pc + 8 : pc;
}
}  // namespace

CallerScreen::CallerScreen() {
    vterm_ = vterm_new(rows, columns);
    // With UTF-8 off, bytes above 127 are taken one at a time and not as parts of a sequence.
    vterm_set_utf8(vterm_, 0);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_state_set_bold_highbright(vterm_obtain_state(vterm_), 1);
    vterm_screen_reset(screen_, 1);
}

CallerScreen::~CallerScreen() { vterm_free(vterm_); }

void CallerScreen::Feed(const std::string& bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

std::string CallerScreen::Row(int row) const {
    std::string text;
    for (int c = 0; c < columns; ++c) {
        const VTermScreenCell cell = CellAt(screen_, row, c);
        // Characters outside ASCII read as a question mark, so a search can only match ASCII text.
        text.push_back(cell.chars[0] == 0 ? ' ' : static_cast<char>(cell.chars[0] < 128 ? cell.chars[0] : '?'));
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

int CallerScreen::FindRow(const std::string& text) const {
    for (int r = 0; r < rows; ++r)
        if (Row(r).find(text) != std::string::npos) return r;
    return -1;
}

int CallerScreen::Foreground(int row, int column) const {
    const VTermScreenCell cell = CellAt(screen_, row, column);
    if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) return cell.attrs.bold ? lightGrey + 8 : lightGrey;
    return PcColour(cell.fg, cell.attrs.bold != 0, lightGrey);
}

int CallerScreen::Background(int row, int column) const {
    const VTermScreenCell cell = CellAt(screen_, row, column);
    if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) return black;
    // Bold brightens the foreground only, so it is not passed on here.
    return PcColour(cell.bg, false, black);
}
