#pragma once
// A byte stream split the way a strict RIP terminal splits it: "!|" at the left margin (the very
// start, or right after CR or LF) begins a RIP line, and so do Ctrl-A "|" and Ctrl-B "|"
// anywhere in a line; it runs to its line end, continuation lines joined (its first byte read
// as "!"); every other byte is text for the text window. One step per byte, so the screen
// display, the file checker and the session reader all read the bytes alike.
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "platform/base/control_codes.h"
#include "rip/ripscrip.h"

// Where each byte of a stream stands; CR LF, CR and LF each end one line.
struct RipPositionCounter {
    RipPosition here;
    bool afterCr = false;  // an LF now ends no further line
    // The byte's position; moves on past it.
    RipPosition Advance(std::uint8_t byte) {
        const RipPosition at = here;
        if (byte == ascii::carriageReturn || (byte == ascii::lineFeed && !afterCr)) {
            ++here.line;
            here.column = 1;
        } else if (byte != ascii::lineFeed) {
            ++here.column;
        }
        afterCr = byte == ascii::carriageReturn;
        return at;
    }
    // Advance for a byte known to be no line end, after one that was no CR.
    void Pass() {
        assert(!afterCr && "a byte after a CR is counted by Advance");
        ++here.column;
    }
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
    // A byte in the middle of a text line (past its first byte, no line finished just before)
    // that neither ends the line nor may begin a RIP line is text: taken here without a step, as
    // Feed would take it. False for any other byte, which then goes to Feed. In the middle of a
    // text line the byte before was no line end, so no CR.
    bool TakePlainText(std::uint8_t byte) {
        if (!midText_ || EndsOrBegins(byte)) return false;
        counter_.Pass();
        return true;
    }
    // A byte inside a RIP line's piece that is no line end joins the line, as Feed would take it.
    // The counter is not moved: the line's end sets its column afresh before anything reads it
    // again (a piece's first byte is counted by Feed), and a RIP byte follows no CR.
    bool TakeRipByte(std::uint8_t byte) {
        if (mode_ != Mode::Rip || (byte <= ascii::carriageReturn && IsLineEnd(byte))) return false;
        Append(byte);
        return true;
    }

    const RipSourceLine& Line() const;
    bool LineCut() const { return cut_; }
    bool InRipLine() const { return mode_ == Mode::Rip || mode_ == Mode::Continued || mode_ == Mode::ContinuedAfterCr; }
    // A continuation that the stream's end left open.
    bool OpenContinuation() const { return mode_ == Mode::Continued || mode_ == Mode::ContinuedAfterCr; }

private:
    static constexpr std::uint8_t ctrlA = 1, ctrlB = 2;  // begin a RIP line in the middle of a line
    static constexpr std::uint32_t endsOrBegins =
        1u << ascii::carriageReturn | 1u << ascii::lineFeed | 1u << ctrlA | 1u << ctrlB;
    static bool EndsOrBegins(std::uint8_t byte) { return byte < 32 && (endsOrBegins >> byte & 1) != 0; }
    static bool IsLineEnd(std::uint8_t byte) { return byte == ascii::carriageReturn || byte == ascii::lineFeed; }
    enum class Mode { Text, Bang, Rip, Continued, ContinuedAfterCr, AfterRipCr };

    Step Take(std::uint8_t byte);
    void TextByte(Step& step, std::uint8_t byte, RipPosition at);
    void Append(std::uint8_t byte) {
        if (length_ == lineCapacity) {
            cut_ = true;
            return;
        }
        text_[length_++] = static_cast<char>(byte);
    }
    void BeginPiece(RipPosition at);
    void RipByte(Step& step, std::uint8_t byte, RipPosition at);

    Mode mode_ = Mode::Text;
    bool atMargin_ = true;
    bool pendingReset_ = false;  // the finished line is cleared on the next byte
    bool midText_ = false;       // text mode past the margin, kept for TakePlainText
    RipPositionCounter counter_;
    RipPosition bangAt_;
    std::uint8_t bang_ = '!';  // the byte that may begin a RIP line
    // The line as it is read: a byte costs one store, its position follows from its piece's.
    // Line() makes the RipSourceLine of it when asked (a reader asks once per line).
    std::array<char, lineCapacity> text_;
    std::size_t length_ = 0;
    mutable RipSourceLine line_;  // its pieces kept as they come
    bool cut_ = false;
};
