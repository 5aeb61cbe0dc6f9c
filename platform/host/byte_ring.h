#pragma once
// A bounded first-in first-out byte queue of a fixed capacity, for the host lines' buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class ByteRing {
public:
    void Allocate(std::size_t capacity) {
        bytes_.assign(capacity, 0);
        head_ = count_ = 0;
    }
    std::size_t Capacity() const { return bytes_.size(); }
    std::size_t Size() const { return count_; }
    std::size_t Room() const { return bytes_.size() - count_; }
    bool Empty() const { return count_ == 0; }
    void Clear() { head_ = count_ = 0; }

    bool Push(std::uint8_t byte) {
        if (count_ == bytes_.size()) return false;
        bytes_[(head_ + count_) % bytes_.size()] = byte;
        ++count_;
        return true;
    }
    std::size_t PushSome(const std::uint8_t* data, std::size_t size) {
        const std::size_t n = std::min(size, Room());
        for (std::size_t i = 0; i < n; ++i) bytes_[(head_ + count_ + i) % bytes_.size()] = data[i];
        count_ += n;
        return n;
    }
    std::uint8_t Pop() {
        if (count_ == 0) return 0;
        const std::uint8_t byte = bytes_[head_];
        Drop(1);
        return byte;
    }
    // The oldest bytes that lie in one piece, for a write straight from the ring.
    std::size_t Contiguous(const std::uint8_t*& data) const {
        data = bytes_.data() + head_;
        return std::min(count_, bytes_.size() - head_);
    }
    void Drop(std::size_t n) {
        n = std::min(n, count_);
        if (n == 0) return;
        head_ = (head_ + n) % bytes_.size();
        count_ -= n;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};
