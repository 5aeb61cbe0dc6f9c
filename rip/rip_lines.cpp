#include "rip/rip_lines.h"

#include "platform/base/control_codes.h"

namespace {

bool IsLineEnd(std::uint8_t c) { return c == ascii::carriageReturn || c == ascii::lineFeed; }
}  // namespace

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

void RipLineSplitter::Append(std::uint8_t byte, RipPosition at) {
    if (length_ == lineCapacity) {
        cut_ = true;
        return;
    }
    text_[length_] = static_cast<char>(byte);
    position_[length_] = at;
    ++length_;
    lineMade_ = false;
}

const RipSourceLine& RipLineSplitter::Line() const {
    if (!lineMade_) {
        line_.text.assign(text_.data(), length_);
        line_.position.assign(position_.begin(), position_.begin() + static_cast<std::ptrdiff_t>(length_));
        lineMade_ = true;
    }
    return line_;
}

void RipLineSplitter::RipByte(Step& step, std::uint8_t byte, RipPosition at) {
    if (!IsLineEnd(byte)) {
        Append(byte, at);
        mode_ = Mode::Rip;
        return;
    }
    std::size_t backslashes = 0;
    while (backslashes < length_ && text_[length_ - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 1) {  // "\" before the line end: the command goes on after it
        --length_;
        lineMade_ = false;
        mode_ = byte == ascii::carriageReturn ? Mode::ContinuedAfterCr : Mode::Continued;
        return;
    }
    step.lineDone = true;
    pendingReset_ = true;
    atMargin_ = true;
    mode_ = byte == ascii::carriageReturn ? Mode::AfterRipCr : Mode::Text;
}

RipLineSplitter::Step RipLineSplitter::Feed(std::uint8_t byte) {
    if (pendingReset_) {
        length_ = 0;
        lineMade_ = false;
        cut_ = false;
        pendingReset_ = false;
    }
    Step step;
    const RipPosition at = counter_.Advance(byte);
    switch (mode_) {
        case Mode::Bang:
            mode_ = Mode::Text;
            if (byte == '|') {
                Append('!', bangAt_);
                Append(byte, at);
                mode_ = Mode::Rip;
                return step;
            }
            // A "!" not followed by "|" is text, and so is what follows it.
            step.text[0] = bang_;
            step.textAt[0] = bangAt_;
            step.textCount = 1;
            atMargin_ = false;
            TextByte(step, byte, at);
            return step;
        case Mode::AfterRipCr:
            mode_ = Mode::Text;
            if (byte != ascii::lineFeed) TextByte(step, byte, at);
            return step;
        case Mode::ContinuedAfterCr:
            mode_ = Mode::Continued;
            if (byte != ascii::lineFeed) RipByte(step, byte, at);
            return step;
        case Mode::Rip:
        case Mode::Continued: RipByte(step, byte, at); return step;
        case Mode::Text: TextByte(step, byte, at); return step;
    }
    return step;
}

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
    return step;
}
