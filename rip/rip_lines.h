#pragma once
// A byte stream split the way a strict RIP terminal splits it: "!|" at the left margin (the very
// start, or right after CR or LF) begins a RIP line, and so do Ctrl-A "|" and Ctrl-B "|"
// anywhere in a line; it runs to its line end, continuation lines joined (its first byte read
// as "!"); every other byte is text for the text window. One step per byte, so the screen
// display, the file checker and the session reader all read the bytes alike.
#include <cstddef>
#include <cstdint>

#include "rip/ripscrip.h"

// Where each byte of a stream stands; CR LF, CR and LF each end one line.
struct RipPositionCounter {
    RipPosition here;
    bool afterCr = false;  // an LF now ends no further line
    RipPosition Advance(std::uint8_t byte);  // the byte's position; moves on past it
};

class RipLineSplitter {
public:
    // Long enough for a polygon of 512 points written with continuations; the rest of a longer
    // line is dropped and the line marked cut.
    static constexpr std::size_t lineCapacity = 8192;

    struct Step {
        int textCount = 0;  // bytes that are text, in order (a held "!" and the byte after it)
        std::uint8_t text[2] = {0, 0};
        RipPosition textAt[2];
        bool lineDone = false;  // Line() holds a finished RIP line
    };

    Step Feed(std::uint8_t byte);
    Step Finish();  // at the end of the stream: a pending line or "!" comes out

    const RipSourceLine& Line() const { return line_; }
    bool LineCut() const { return cut_; }
    bool InRipLine() const { return mode_ == Mode::Rip || mode_ == Mode::Continued || mode_ == Mode::ContinuedAfterCr; }
    // A continuation that the stream's end left open.
    bool OpenContinuation() const { return mode_ == Mode::Continued || mode_ == Mode::ContinuedAfterCr; }

private:
    enum class Mode { Text, Bang, Rip, Continued, ContinuedAfterCr, AfterRipCr };

    void TextByte(Step& step, std::uint8_t byte, RipPosition at);
    void Append(std::uint8_t byte, RipPosition at);
    void RipByte(Step& step, std::uint8_t byte, RipPosition at);

    Mode mode_ = Mode::Text;
    bool atMargin_ = true;
    RipPositionCounter counter_;
    RipPosition bangAt_;
    std::uint8_t bang_ = '!';  // the byte that may begin a RIP line
    RipSourceLine line_;
    bool cut_ = false;
    bool pendingReset_ = false;  // the finished line is cleared on the next byte
};
