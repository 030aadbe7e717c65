// A fixed ring of bytes: the driver puts at one end and takes at the other, both on the door's
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <std::size_t Size>
struct SerialRing {
    uint8_t bytes[Size];
    std::size_t readPos = 0;
    std::size_t writePos = 0;
    std::size_t count = 0;

    std::size_t Used() const { return count; }
    std::size_t Room() const { return Size - count; }

    // Appends up to n bytes, as many as fit; returns how many were stored.
    std::size_t Put(const uint8_t* data, std::size_t n) {
        if (n > Room()) n = Room();
        std::size_t first = Size - writePos < n ? Size - writePos : n;
        std::memcpy(bytes + writePos, data, first);
        std::memcpy(bytes, data + first, n - first);
        writePos = (writePos + n) % Size;
        count += n;
        return n;
    }

    // Copies up to n waiting bytes without taking them.
    std::size_t Peek(uint8_t* out, std::size_t n) const {
        if (n > count) n = count;
        std::size_t first = Size - readPos < n ? Size - readPos : n;
        std::memcpy(out, bytes + readPos, first);
        std::memcpy(out + first, bytes, n - first);
        return n;
    }

    // The waiting bytes as at most two runs in ring order (without taking them); returns how
    // many runs there are.
    int Runs(const uint8_t* start[2], std::size_t length[2]) const {
        if (count == 0) return 0;
        std::size_t first = Size - readPos < count ? Size - readPos : count;
        start[0] = bytes + readPos;
        length[0] = first;
        if (first == count) return 1;
        start[1] = bytes;
        length[1] = count - first;
        return 2;
    }

    // Drops n bytes already peeked.
    void Drop(std::size_t n) {
        readPos = (readPos + n) % Size;
        count -= n;
    }

    // Takes up to n waiting bytes.
    std::size_t Take(uint8_t* out, std::size_t n) {
        n = Peek(out, n);
        Drop(n);
        return n;
    }

    // Empties the ring.
    void Clear() { readPos = writePos = count = 0; }
};
