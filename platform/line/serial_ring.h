// A fixed ring of bytes with one producer and one consumer on different threads. Each side
// moves only its own position; the shared count changes by atomic additions and subtractions.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

template <std::size_t Size>
struct SerialRing {
    uint8_t bytes[Size];
    std::size_t readPos = 0;   // the consumer's
    std::size_t writePos = 0;  // the producer's
    std::atomic<std::size_t> count{0};

    std::size_t Used() const { return count.load(std::memory_order_acquire); }
    std::size_t Room() const { return Size - Used(); }

    // Producer: appends up to n bytes, as many as fit; returns how many were stored and the
    // count before them (through `before`).
    std::size_t Put(const uint8_t* data, std::size_t n, std::size_t* before = nullptr) {
        std::size_t room = Room();
        if (n > room) n = room;
        std::size_t first = Size - writePos < n ? Size - writePos : n;
        std::memcpy(bytes + writePos, data, first);
        std::memcpy(bytes, data + first, n - first);
        writePos = (writePos + n) % Size;
        std::size_t was = count.fetch_add(n, std::memory_order_acq_rel);
        if (before) *before = was;
        return n;
    }

    // Consumer: copies up to n waiting bytes without taking them.
    std::size_t Peek(uint8_t* out, std::size_t n) const {
        std::size_t used = Used();
        if (n > used) n = used;
        std::size_t first = Size - readPos < n ? Size - readPos : n;
        std::memcpy(out, bytes + readPos, first);
        std::memcpy(out + first, bytes, n - first);
        return n;
    }

    // Consumer: the waiting bytes as at most two runs in ring order (without taking them);
    // returns how many runs there are.
    int Runs(const uint8_t* start[2], std::size_t length[2]) const {
        std::size_t used = Used();
        if (used == 0) return 0;
        std::size_t first = Size - readPos < used ? Size - readPos : used;
        start[0] = bytes + readPos;
        length[0] = first;
        if (first == used) return 1;
        start[1] = bytes;
        length[1] = used - first;
        return 2;
    }

    // Consumer: drops n bytes already peeked.
    void Drop(std::size_t n) {
        readPos = (readPos + n) % Size;
        count.fetch_sub(n, std::memory_order_acq_rel);
    }

    // Consumer: takes up to n waiting bytes.
    std::size_t Take(uint8_t* out, std::size_t n) {
        n = Peek(out, n);
        Drop(n);
        return n;
    }

    // Empties the ring; only while neither side runs.
    void Clear() {
        readPos = writePos = 0;
        count.store(0, std::memory_order_release);
    }
};
