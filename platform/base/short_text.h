/*
 * Keeps a text inline in a character array with a one-byte count beside it. The constructors and
 * assignments go through assign and the appends through push_back, and these two enforce the
 * capacity. Comparison, str() and the conversion to std::string_view read through view(), which
 * ends at the count, so leftovers behind it don't show. Such a view points into the object and
 * must not outlive it or a change to it.
 */
#pragma once
// A length-prefixed text of fixed capacity, as the door stores every text: assignment and
// concatenation keep the first Capacity characters and drop the rest.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

template <std::size_t Capacity>
class ShortText {
    // The upper bound comes from length_, a single byte: 255 is the largest count it holds.
    static_assert(Capacity >= 1 && Capacity <= 255, "a text holds 1 to 255 characters");

public:
    static constexpr std::size_t capacity = Capacity;

    constexpr ShortText() = default;
    constexpr ShortText(std::string_view text) { assign(text); }
    // Needed for ShortText<5> word = "abc", which would otherwise take two user-defined
    // conversions. The pointer must not be null and its text must end in a zero.
    constexpr ShortText(const char* text) { assign(std::string_view(text)); }
    template <std::size_t Other>
    constexpr ShortText(const ShortText<Other>& other) { assign(other.view()); }

    constexpr ShortText& operator=(std::string_view text) { assign(text); return *this; }
    constexpr ShortText& operator=(const char* text) { assign(std::string_view(text)); return *this; }
    template <std::size_t Other>
    constexpr ShortText& operator=(const ShortText<Other>& other) { assign(other.view()); return *this; }

    // Copies front to back, so a view into this same text can be assigned to it: no character is
    // overwritten before it is read.
    constexpr void assign(std::string_view text) {
        length_ = static_cast<std::uint8_t>(text.size() < Capacity ? text.size() : Capacity);
        for (std::size_t i = 0; i < length_; ++i) chars_[i] = text[i];
    }

    constexpr std::size_t size() const { return length_; }
    constexpr std::size_t length() const { return length_; }
    constexpr bool empty() const { return length_ == 0; }
    constexpr std::string_view view() const { return std::string_view(chars_.data(), length_); }
    std::string str() const { return std::string(view()); }
    constexpr operator std::string_view() const { return view(); }

    // 0-based, as std::string; callers translate the 1-based positions of the door's rules.
    constexpr char operator[](std::size_t index) const { return chars_[index]; }
    // Where char is signed, a character above 127 would widen to a negative number; this gives 128
    // to 255 instead.
    constexpr std::uint8_t byte(std::size_t index) const { return static_cast<std::uint8_t>(chars_[index]); }

    constexpr void clear() { length_ = 0; }
    constexpr void push_back(char c) {
        if (length_ < Capacity) chars_[length_++] = c;
    }
    constexpr void pop_back() {
        if (length_ > 0) --length_;
    }
    constexpr ShortText& operator+=(std::string_view text) {
        for (char c : text) push_back(c);
        return *this;
    }
    constexpr ShortText& operator+=(char c) { push_back(c); return *this; }
    template <std::size_t Other>
    constexpr ShortText& operator+=(const ShortText<Other>& other) { return *this += other.view(); }

    // Removes count characters from position (0-based); out-of-range parts are ignored.
    constexpr void erase(std::size_t position, std::size_t count) {
        // Must come first: past the end, the subtraction below would wrap to a huge number.
        if (position >= length_) return;
        // Compared by subtraction because position + count could overflow for a very large count.
        if (count > length_ - position) count = length_ - position;
        // Closes the gap from the left: erase(2, 2) on "abcdef" moves e and f to 2 and 3, and the
        // length becomes 4.
        for (std::size_t i = position; i + count < length_; ++i) chars_[i] = chars_[i + count];
        length_ = static_cast<std::uint8_t>(length_ - count);
    }

    friend constexpr bool operator==(const ShortText& a, std::string_view b) { return a.view() == b; }
    template <std::size_t Other>
    friend constexpr bool operator==(const ShortText& a, const ShortText<Other>& b) { return a.view() == b.view(); }

private:
    // No zero follows the text, so its data() is not a C string.
    std::array<char, Capacity> chars_{};
    std::uint8_t length_ = 0;
};

// What a ShortText<Capacity> made of the text would hold, without the copy: for the hot paths that
// only read the text once.
template <std::size_t Capacity = 255>
constexpr std::string_view CutToCapacity(std::string_view text) {
    // The result views the caller's characters, which must outlive it.
    return text.substr(0, Capacity);
}

// Concatenation yields a text of the largest capacity, cut there.
template <std::size_t A>
constexpr ShortText<255> operator+(const ShortText<A>& a, std::string_view b) {
    ShortText<255> result(a.view());
    result += b;
    return result;
}
template <std::size_t A>
constexpr ShortText<255> operator+(const ShortText<A>& a, char b) {
    ShortText<255> result(a.view());
    result += b;
    return result;
}
template <std::size_t B>
constexpr ShortText<255> operator+(std::string_view a, const ShortText<B>& b) {
    // A view longer than 255 is already cut here, and then nothing of b fits.
    ShortText<255> result(a);
    result += b.view();
    return result;
}
template <std::size_t A, std::size_t B>
constexpr ShortText<255> operator+(const ShortText<A>& a, const ShortText<B>& b) {
    ShortText<255> result(a.view());
    result += b.view();
    return result;
}

using Text255 = ShortText<255>;
