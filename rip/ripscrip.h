#pragma once
// RIPscrip 1.54 as a terminal reads it: the commands with the width and range of every argument,
// MegaNums, text parameters with their escapes, and one command line parsed into commands.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct RipPosition {
    int line = 1;    // 1-based; line ends are CR LF, CR or LF
    int column = 1;  // 1-based byte in the line
};

// Which half of the screen checker a finding belongs to: RIPscrip itself, or what the door's
// flow asks of a screen beyond it.
enum class RipHalf { Format, Door };

struct RipFinding {
    RipHalf half;
    RipPosition at;
    std::string message;
    // What a terminal copes with (drawing clipped at the screen's edge, text after a command's
    // arguments ignored): valid art, but not what the door's own screens should hold.
    bool warning = false;
};

// Drawing state a command relies on or sets, as bits. RIP_RESET_WINDOWS restores the windows,
// the palette and the mouse regions, but terminals keep all of these from the screen before.
namespace ripstate {
inline constexpr unsigned colour = 1u << 0;
inline constexpr unsigned writeMode = 1u << 1;
inline constexpr unsigned lineStyle = 1u << 2;  // style, pattern and thickness
inline constexpr unsigned fill = 1u << 3;       // pattern and colour
inline constexpr unsigned font = 1u << 4;
inline constexpr unsigned buttonStyle = 1u << 5;
inline constexpr unsigned drawingPosition = 1u << 6;
inline constexpr int count = 7;
}  // namespace ripstate
std::string_view RipStateName(int bit);  // "line style and thickness" for bit 2

// RIP_BUTTON_STYLE's flags the checker and the session reader look at.
namespace ripbutton {
inline constexpr std::uint32_t resetScreen = 4;  // reset the screen (as !|*) before the host command is sent
inline constexpr std::uint32_t recessed = 16;
inline constexpr std::uint32_t icon = 128;      // the icon gives the button's size
inline constexpr std::uint32_t mouse = 1024;    // a click presses it; without it the button is drawing only
}  // namespace ripbutton

struct RipCommandInfo {
    std::string_view code;  // level digits and letter: "1U"
    std::string_view name;  // RIP_BUTTON
    unsigned uses;          // ripstate bits it draws with
    unsigned sets;          // ripstate bits it sets
};

struct RipCommand {
    const RipCommandInfo* info = nullptr;
    RipPosition at;  // where its "|" stands
    std::vector<std::uint32_t> values;
    std::string text;                    // escapes resolved
    std::vector<RipPosition> bareBangs;  // unescaped "!" inside the text
    std::string_view Code() const { return info->code; }
};

// One RIP line as the terminal joins it: "!" at the left margin up to its line end, continuation
// lines included (their "\" and line break dropped). A piece is a run of its bytes that stood
// side by side in one line of the file.
struct RipSourceLine {
    struct Piece {
        std::size_t first;  // in text
        RipPosition at;     // where that byte stood
    };
    std::string text;
    std::vector<Piece> pieces;
    // Where text[i] stood; past the end, the column after the last byte.
    RipPosition At(std::size_t i) const;
};

// Parses the commands of one line; format findings go to findings. Commands up to the first
// framing fault are returned, so a reader can still use them.
std::vector<RipCommand> ParseRipLine(const RipSourceLine& line, std::vector<RipFinding>& findings);

// The commands a reader takes from a line, by code.
class RipCommandSet {
public:
    RipCommandSet(std::initializer_list<std::string_view> codes);

private:
    friend std::span<const RipCommand> ParseRipLine(const RipSourceLine&, const RipCommandSet&, std::vector<RipCommand>&);
    std::uint64_t rows_ = 0;
};
// Only the commands of taken, and no findings: for a reader of many lines such as the sysop's
// summary. The others are stepped over as they would be read, so each command taken is what the
// full parse gives for it. The commands stand in storage, whose commands' storage is used again
// from line to line; they hold until the next parse into it.
std::span<const RipCommand> ParseRipLine(const RipSourceLine& line, const RipCommandSet& taken,
                                         std::vector<RipCommand>& storage);

const RipCommandInfo* FindRipCommand(std::string_view code);
// A command's code as one number, for a switch over codes: the level digit, if any, and the letter.
constexpr unsigned RipCodeKey(std::string_view code) {
    return code.size() == 2 ? static_cast<unsigned char>(code[0]) << 8 | static_cast<unsigned char>(code[1])
                            : static_cast<unsigned char>(code[0]);
}
std::string PrintableCode(std::string_view code);  // "1<ESC>" for the query's escape

// The parts of RIP_BUTTON's text, "icon<>label<>host command", as views into the text; missing
// parts are empty.
struct RipButtonText {
    std::string_view icon, label, hostCommand;
    int parts = 0;
};
RipButtonText SplitButtonText(std::string_view text);

// Commands that only clear (mouse fields, the graphics or text window) before a scene's reset:
// old files start with !|1K|*.
bool ClearsOnly(const RipCommand& command);

// For a mouse region or button, the host command it sends; false for other commands.
bool SendsHostCommand(const RipCommand& command, std::string& hostCommand);

// Follows which drawing state was set since the last RIP_RESET_WINDOWS (setSinceReset, ripstate
// bits) and answers the bits this command draws with that were not: left from the screen before.
unsigned StepDrawingState(unsigned& setSinceReset, const RipCommand& command);
std::string DescribeStateBits(unsigned bits);  // "line style and thickness, font"

// Screen and text-window geometry.
inline constexpr std::uint32_t ripScreenWidth = 640;
inline constexpr std::uint32_t ripScreenHeight = 350;
struct RipTextGrid {
    std::uint32_t lastColumn, lastRow;
};
RipTextGrid TextGridOfFontSize(std::uint32_t size);  // RIP_TEXT_WINDOW's size field, 0..4
