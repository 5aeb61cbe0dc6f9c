#include "ansi/local_ansi.h"

#include <array>
#include <cstdint>

#include "ansi/ansi_colours.h"
#include "platform/base/control_codes.h"
#include "platform/base/short_text.h"
#include "platform/base/table_checks.h"
#include "platform/dos/text_screen.h"

namespace {

constexpr int tabStop = 8;
constexpr int lastRow = 25;
constexpr int lastColumn = 80;
constexpr int blinkFlag = 16;  // added to a colour for SetTextColor

// The characters that end a sequence; case matters.
constexpr auto terminatorSet =
    std::to_array<std::uint8_t>({'A', 'B', 'C', 'D', 'H', 'J', 'K', 'f', 'k', 'm', 's', 'u', ascii::shiftOut});
static_assert(KeysUnique(terminatorSet), "each terminator once");

// Outside a sequence, right after its ESC, or inside it (its text from the "[" on).
enum class Reading : std::uint8_t { text, escape, sequence };

struct AnsiState {
    Reading reading = Reading::text;
    ShortText<255> sequenceText;
    bool boldOn = false;
    bool blinkOn = false;
    bool resetSeen = false;
    bool attributeApplied = false;
    bool foregroundGiven = false;
    bool backgroundGiven = false;
    // An ANSI number from 0 to 7, not a PC colour; Normal and Bright translate it.
    std::uint16_t ansiForeground = 0;
    std::uint16_t savedColumn = 0;
    std::uint16_t savedRow = 0;
};
AnsiState ansi;

// What a byte does to a sequence, looked up once for every byte of one: most are its text.
enum class Kind : std::uint8_t { text, terminator, lineEnd, formFeed, tab, escape };
constexpr std::array<Kind, 256> kinds = [] {
    std::array<Kind, 256> table{};
    for (const std::uint8_t c : terminatorSet) table[c] = Kind::terminator;
    table[ascii::carriageReturn] = Kind::lineEnd;
    table[ascii::formFeed] = Kind::formFeed;
    table[ascii::tab] = Kind::tab;
    table[ascii::escape] = Kind::escape;
    return table;
}();

int Normal(int index) { return ansiToPcColour[static_cast<std::size_t>(index)]; }
int Bright(int index) { return ansiToPcColour[static_cast<std::size_t>(index + 8)]; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number of one or two digits at the 0-based index; digits tells how many were read (0: none).
int NumberAt(std::string_view s, std::size_t at, std::size_t& digits) {
    digits = 0;
    if (at >= s.size() || !IsDigit(s[at])) return 0;
    int value = s[at] - '0';
    digits = 1;
    if (at + 1 < s.size() && IsDigit(s[at + 1])) {
        value = value * 10 + (s[at + 1] - '0');
        digits = 2;
    }
    return value;
}

// The count of a cursor move: the number right after the "[", else 1.
int MoveCount(std::string_view s) {
    std::size_t digits = 0;
    const int n = NumberAt(s, 1, digits);
    return digits > 0 ? n : 1;
}

// Parameters act in the order given: "1;34" gives bright blue, while "34;1" sets normal blue first
// and bold then waits for a later sequence.
void ApplySgrParameter(int p) {
    if (p == 0) {
        ansi.attributeApplied = ansi.resetSeen = true;
        ansi.boldOn = ansi.blinkOn = false;
    } else if (p == 1) {
        ansi.boldOn = true;
    } else if (p == 2) {
        // J shares this path with m, so this is where ESC [ 2 J clears the window.
        ClearWindow();
        ansi.attributeApplied = true;
    } else if (p == 5) {
        // Only recorded here. It shows once a foreground follows, or when the same sequence also
        // holds a reset.
        ansi.blinkOn = true;
        ansi.attributeApplied = true;
    } else if (p >= 30 && p <= 37) {
        ansi.attributeApplied = ansi.foregroundGiven = true;
        ansi.ansiForeground = static_cast<std::uint16_t>(p - 30);
        const int colour = ansi.boldOn ? Bright(p - 30) : Normal(p - 30);
        SetTextColor(colour + (ansi.blinkOn ? blinkFlag : 0));
    } else if (p >= 40 && p <= 47) {
        ansi.attributeApplied = ansi.backgroundGiven = true;
        SetTextBackground(Normal(p - 40));
    }
}

// Its parameters stand between the "[" and the terminator: numbers of one or two digits (a third
// begins the next), anything else between them passed over.
void CarryOutSgr(std::string_view s) {
    const std::string_view parameters = s.substr(1, s.size() - 2);
    for (std::size_t i = 0; i < parameters.size();) {
        std::size_t digits = 0;
        const int p = NumberAt(parameters, i, digits);
        if (digits == 0) {
            ++i;
            continue;
        }
        ApplySgrParameter(p);
        i += digits;
    }

    if (ansi.resetSeen) {
        if (!ansi.foregroundGiven && !ansi.backgroundGiven) {
            SetTextColor(7);
            SetTextBackground(0);
            ansi.ansiForeground = 7;
        }
        if (ansi.backgroundGiven && !ansi.foregroundGiven) {
            SetTextColor(7);
            ansi.ansiForeground = 7;
        }
        const int now = ansi.ansiForeground;
        if (ansi.boldOn && !ansi.foregroundGiven) SetTextColor(Bright(now));
        if (ansi.blinkOn && !ansi.foregroundGiven) SetTextColor(Normal(now) + blinkFlag);
        if (ansi.blinkOn && ansi.boldOn && !ansi.foregroundGiven) SetTextColor(Bright(now) + blinkFlag);
        if (ansi.foregroundGiven && !ansi.backgroundGiven) SetTextBackground(0);
    }
    if (!ansi.attributeApplied) SetTextColor(Bright(ansi.ansiForeground));
    if (ansi.boldOn && !ansi.foregroundGiven) SetTextColor(Bright(ansi.ansiForeground));
    ansi.resetSeen = ansi.attributeApplied = ansi.foregroundGiven = ansi.backgroundGiven = false;
}

void MoveTo(std::string_view s) {
    std::size_t digits = 0;
    const int rowNumber = NumberAt(s, 1, digits);
    const int row = digits > 0 ? rowNumber : 1;
    // The separator follows the row's digits; with no row number it is the character after "[".
    const std::size_t separator = 1 + digits;
    const int columnNumber = NumberAt(s, separator + 1, digits);
    const int column = digits > 0 ? columnNumber : 1;
    MoveCursor(column, row);
}

// The cursor moves A-D, each a direction; a move that would leave the screen is not made at all
// (not cut at the edge).
struct CursorMove {
    char final;
    int columns, rows;
};
constexpr auto cursorMoves = std::to_array<CursorMove>({{'A', 0, -1}, {'B', 0, 1}, {'C', 1, 0}, {'D', -1, 0}});

void MoveBy(char final, int count) {
    for (const CursorMove& m : cursorMoves) {
        if (m.final != final) continue;
        const int column = CursorX() + m.columns * count;
        const int row = CursorY() + m.rows * count;
        if (column >= 1 && column <= lastColumn && row >= 1 && row <= lastRow) MoveCursor(column, row);
        return;
    }
}

// The sequence's text from the "[" to its terminator (the last character kept of an overlong one).
void ExecuteSequence(std::string_view s) {
    const char f = s.back();
    switch (f) {
        case 'K':
        case 'k': ClearToLineEnd(); break;
        case 's':
            ansi.savedColumn = static_cast<std::uint16_t>(CursorX());
            ansi.savedRow = static_cast<std::uint16_t>(CursorY());
            break;
        case 'u': MoveCursor(ansi.savedColumn, ansi.savedRow); break;
        case 'A':
        case 'B':
        case 'C':
        case 'D': MoveBy(f, MoveCount(s)); break;
        case 'H':
        case 'f': MoveTo(s); break;
        case 'm':
        case 'J': CarryOutSgr(s); break;
        default: StandardWriteLine(s); break;
    }
}

// Out of line, so that the steps before a sequence's end need no frame.
[[gnu::noinline]] void CarryOutSequence() {
    ExecuteSequence(ansi.sequenceText);
    ansi.sequenceText.clear();
}

// Tab stops every 8 columns. The bound only matters in a window too narrow to reach a stop.
void WriteTab() {
    int written = 0;
    // At least one space is written, so a tab at column 8 goes on to 16, while one at column 7
    // stops at 8.
    do {
        StandardWriteChar(' ');
        ++written;
    } while (CursorX() % tabStop != 0 && written < screenColumns + tabStop);
}

// Every byte that is not a plain character outside a sequence, nor text inside one; out of line,
// so that Step needs no frame.
[[gnu::noinline]] void StepRest(std::uint8_t c, Kind kind) {
    switch (kind) {
        case Kind::formFeed: ClearWindow(); return;
        case Kind::tab: WriteTab(); return;
        case Kind::escape:
            ansi.reading = Reading::escape;
            ansi.sequenceText.clear();
            return;
        default: break;
    }
    if (ansi.reading == Reading::text) {
        StandardWriteChar(c);
        return;
    }
    if (ansi.reading == Reading::escape) {
        if (c == '[') {
            ansi.reading = Reading::sequence;
            ansi.sequenceText.push_back('[');
            return;
        }
        // Not a sequence after all: the ESC shows as a character, c is dropped.
        ansi.sequenceText.clear();
        ansi.boldOn = ansi.blinkOn = false;
        ansi.reading = Reading::text;
        StandardWriteChar(ascii::escape);
        return;
    }
    ansi.sequenceText.push_back(static_cast<char>(c));
    ansi.reading = Reading::text;  // a line end abandons the sequence, a terminator carries it out
    if (kind == Kind::terminator) CarryOutSequence();
}

// A sequence's own text is most of its bytes: kept with one look-up and no frame. Out of line, so
// that the plain character's path in a caller's loop carries nothing of it.
[[gnu::noinline]] void Step(std::uint8_t c) {
    const Kind kind = kinds[c];
    if (ansi.reading == Reading::sequence && kind == Kind::text) {
        ansi.sequenceText.push_back(static_cast<char>(c));
        return;
    }
    StepRest(c, kind);
}
}  // namespace

namespace {
// Outside a sequence, everything up to the next form feed, tab or escape is plain text.
std::size_t PlainRun(std::string_view text) {
    if (ansi.reading != Reading::text) return 0;
    std::size_t n = 0;
    while (n < text.size() && text[n] != ascii::formFeed && text[n] != ascii::tab && text[n] != ascii::escape) ++n;
    return n;
}
}  // namespace

void LocalAnsiWrite(std::string_view text) {
    text = CutToCapacity(text);
    while (!text.empty()) {
        if (text.size() == 1) {  // a screen file's every character
            Step(static_cast<std::uint8_t>(text.front()));
            return;
        }
        if (const std::size_t plain = PlainRun(text); plain > 0) {
            StandardWrite(text.substr(0, plain));
            text.remove_prefix(plain);
            continue;
        }
        Step(static_cast<std::uint8_t>(text.front()));
        text.remove_prefix(1);
    }
}

void LocalAnsiWriteChar(std::uint8_t c) {
    // Outside a sequence, every byte from the space up is a character for the screen.
    if (ansi.reading == Reading::text && c >= ' ')
        StandardWriteChar(c);
    else
        Step(c);
}

void LocalAnsiReset() {
    ansi.reading = Reading::text;
    ansi.sequenceText.clear();
    ansi.boldOn = ansi.blinkOn = false;
}

void ResetLocalAnsiModule() { ansi = AnsiState{}; }
