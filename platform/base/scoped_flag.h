#pragma once
// A flag held at a value for the length of a scope and flipped back on every way out of it, an
// exception (the program's end, say) included.
class ScopedFlag {
public:
    ScopedFlag(bool& flag, bool value) : flag_(flag), after_(!value) { flag_ = value; }
    ~ScopedFlag() { flag_ = after_; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
    bool after_;
};
