/*
 * Sorts a byte stream into text bytes and whole RIP lines with a small state machine that Feed
 * moves on by one byte. A byte that may begin a RIP line is held back until the next one decides;
 * after that, bytes gather in one buffer until a line end that no backslash continues. A finished
 * line stays readable until the next byte is fed, so callers read Line() as soon as lineDone is
 * set.
 */
#include "rip/rip_lines.h"

#include "platform/base/control_codes.h"

void RipLineSplitter::TextByte(Step& step, std::uint8_t byte, RipPosition at) {
    if ((atMargin_ && byte == '!') || byte == ctrlA || byte == ctrlB) {
        mode_ = Mode::Bang;
        bangAt_ = at;
        bang_ = byte;
        return;
    }
    step.text[step.textCount] = byte;
    step.textAt[step.textCount] = at;
    ++step.textCount;
    atMargin_ = IsLineEnd(byte);
}

// Notes where in the joined text a stretch of source begins, so that a column can be worked out
// from the nearest piece before it.
void RipLineSplitter::BeginPiece(RipPosition at) {
    // A piece that lost its only byte (a "\" alone on its line) is passed over by the next.
    if (length_ < lineCapacity) line_.pieces.push_back({length_, at});
}

const RipSourceLine& RipLineSplitter::Line() const {
    line_.text.assign(text_.data(), length_);
    return line_;
}

void RipLineSplitter::RipByte(Step& step, std::uint8_t byte, RipPosition at) {
    if (!IsLineEnd(byte)) {
        if (mode_ == Mode::Continued) BeginPiece(at);
        Append(byte);
        mode_ = Mode::Rip;
        return;
    }
    std::size_t backslashes = 0;
    while (backslashes < length_ && text_[length_ - 1 - backslashes] == '\\') ++backslashes;
    // An odd run leaves one backslash unescaped: after "a\\\" the line goes on, while "a\\" is an
    // escaped backslash and the line ends.
    if (backslashes % 2 == 1) {  // "\" before the line end: the command goes on after it
        --length_;
        mode_ = byte == ascii::carriageReturn ? Mode::ContinuedAfterCr : Mode::Continued;
        return;
    }
    step.lineDone = true;
    // Clearing waits for the next byte, as the caller has yet to read the line.
    pendingReset_ = true;
    atMargin_ = true;
    mode_ = byte == ascii::carriageReturn ? Mode::AfterRipCr : Mode::Text;
}

RipLineSplitter::Step RipLineSplitter::Feed(std::uint8_t byte) {
    const Step step = Take(byte);
    midText_ = mode_ == Mode::Text && !atMargin_;  // a finished line leaves the margin set
    return step;
}

RipLineSplitter::Step RipLineSplitter::Take(std::uint8_t byte) {
    if (pendingReset_) {
        length_ = 0;
        line_.pieces.clear();
        cut_ = false;
        pendingReset_ = false;
    }
    Step step;
    const RipPosition at = counter_.Advance(byte);
    switch (mode_) {
        case Mode::Bang:
            mode_ = Mode::Text;
            if (byte == '|') {
                BeginPiece(bangAt_);
                Append('!');
                Append(byte);
                mode_ = Mode::Rip;
                return step;
            }
            // A "!" not followed by "|" is text, and so is what follows it.
            step.text[0] = bang_;
            step.textAt[0] = bangAt_;
            step.textCount = 1;
            // Cleared before the second byte is looked at, so in "!!|" the second "!" is text too,
            // though a Ctrl-A there would still be held.
            atMargin_ = false;
            TextByte(step, byte, at);
            return step;
        case Mode::AfterRipCr:
            mode_ = Mode::Text;
            if (byte != ascii::lineFeed) TextByte(step, byte, at);
            return step;
        case Mode::ContinuedAfterCr:
            mode_ = Mode::Continued;
            // A second CR here is an empty continuation and normally finishes the line.
            if (byte != ascii::lineFeed) RipByte(step, byte, at);
            return step;
        case Mode::Rip:
        case Mode::Continued: RipByte(step, byte, at); return step;
        case Mode::Text: TextByte(step, byte, at); return step;
    }
    return step;
}

// The mode returns to text, so OpenContinuation has to be asked before this call.
RipLineSplitter::Step RipLineSplitter::Finish() {
    Step step;
    if (mode_ == Mode::Bang) {
        step.text[0] = bang_;
        step.textAt[0] = bangAt_;
        step.textCount = 1;
    } else if (InRipLine()) {
        step.lineDone = true;
        pendingReset_ = true;
    }
    mode_ = Mode::Text;
    atMargin_ = true;
    midText_ = false;
    return step;
}
