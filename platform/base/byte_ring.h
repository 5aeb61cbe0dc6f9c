#pragma once
// A bounded first-in first-out byte queue of a fixed capacity, for the lines' buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

class ByteRing {
public:
    // The storage is the capacity rounded up to a power of two, so that an index wraps with a
    // mask: a screen byte is a push. The ring holds no more than the capacity. The storage is
    // left unwritten (no byte is read before it is pushed): a line's rings cost the start no
    // page faults for the pages a short session never reaches.
    void Allocate(std::size_t capacity) {
        std::size_t storage = 1;
        while (storage < capacity) storage *= 2;
        bytes_ = std::make_unique_for_overwrite<std::uint8_t[]>(storage);
        mask_ = storage - 1;
        capacity_ = capacity;
        head_ = count_ = 0;
    }
    std::size_t Capacity() const { return capacity_; }
    std::size_t Size() const { return count_; }
    std::size_t Room() const { return capacity_ - count_; }
    bool Empty() const { return count_ == 0; }
    void Clear() { head_ = count_ = 0; }

    bool Push(std::uint8_t byte) {
        if (count_ == capacity_) return false;
        PushWithRoom(byte);
        return true;
    }
    // For a caller that knows there is room. The count is read once: a byte's store may alias
    // any member, which would be read again.
    void PushWithRoom(std::uint8_t byte) {
        const std::size_t count = count_;
        bytes_[(head_ + count) & mask_] = byte;
        count_ = count + 1;
    }
    std::size_t PushSome(const std::uint8_t* data, std::size_t size) {
        const std::size_t n = std::min(size, Room());
        for (std::size_t i = 0; i < n; ++i) bytes_[(head_ + count_ + i) & mask_] = data[i];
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
        data = bytes_.get() + head_;
        return std::min(count_, mask_ + 1 - head_);
    }
    void Drop(std::size_t n) {
        n = std::min(n, count_);
        if (n == 0) return;
        head_ = (head_ + n) & mask_;
        count_ -= n;
    }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t mask_ = 0;
    std::size_t capacity_ = 0;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};
