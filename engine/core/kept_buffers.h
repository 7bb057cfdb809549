#pragma once
// Emptied buffers (vectors, strings) kept for reuse by capacity: something made and destroyed
// over and over (a craft's component list, an explosion's particles, a trail's points) hands
// its buffer back when it goes, and the next one that needs at least that much room takes the
// smallest kept buffer that has it, so the heap is not reached once the busiest moment has
// passed. The keeper's own list is made once, up front; past its count or its bytes a buffer
// given back is simply freed. Safe to use from several threads.
//
// A stage's keepers are its world's (World::kept_buffers): what they keep is the stage's, and
// a snapshot holds them with it.

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/stage_memory.h"

namespace eng {

template <class Buffer>
class KeptBuffers {
public:
    // At most `mostKept` buffers and `mostBytes` bytes of their room are kept. When none kept
    // has the room asked for, up to `batch` buffers of that room are made at once (the rest
    // kept, a batch never more than kBatchBytes), so that a crowd growing past its largest
    // size so far reaches the heap once every few dozen members rather than for each. Texts,
    // whose lengths vary, are made one at a time.
    explicit KeptBuffers(size_t mostKept = 1024, size_t mostBytes = 16u << 20,
                         size_t batch = std::is_same_v<Buffer, std::string> ? 1 : 64)
        : mostKept_(mostKept), mostBytes_(mostBytes), batch_(batch > 0 ? batch : 1) {
        spares_.reserve(mostKept_);
    }
    KeptBuffers(const KeptBuffers&) = delete;
    KeptBuffers& operator=(const KeptBuffers&) = delete;

    // An empty buffer with room for at least `room` elements: the smallest kept one that has
    // it, or else a new one reserved to `room` (made with the rest of its batch).
    Buffer take(size_t room) {
        // Only to a caller allocating where the keeper's buffers lie: a stage's object holding
        // a buffer from outside would lose it, or keep it freed, when a snapshot is put back.
        if (stage_memory::in_stage() != stage_memory::owns(this)) {
            Buffer b;
            b.reserve(room);
            return b;
        }
        std::lock_guard lock(mutex_);
        const auto it = std::lower_bound(spares_.begin(), spares_.end(), room, has_less_room);
        if (it != spares_.end()) {
            Buffer b = std::move(*it);
            spares_.erase(it);
            bytes_ -= bytes_of(b);
            return b;
        }
        const size_t roomBytes = room * sizeof(typename Buffer::value_type);
        for (size_t i = 1; i < batch_ && (i + 1) * roomBytes <= kBatchBytes; ++i) {
            Buffer b;
            b.reserve(room);
            if (b.capacity() == 0 || is_small_string(b) || !keep(b))
                break;
        }
        Buffer b;
        b.reserve(room);
        return b;
    }

    // Makes sure `buffer` has room for `room` elements, taking a kept buffer if it has not and
    // keeping its old one; what it held is moved over.
    void make_room(Buffer& buffer, size_t room) {
        if (buffer.capacity() >= room)
            return;
        Buffer bigger = take(room);
        for (auto&& element : buffer)
            bigger.push_back(std::move(element));
        std::swap(buffer, bigger);
        give_back(bigger);
    }

    // Empties `buffer` and keeps its room, if it has any and the keeper has space.
    void give_back(Buffer& buffer) {
        buffer.clear();
        if (buffer.capacity() == 0 || is_small_string(buffer))
            return;
        std::lock_guard lock(mutex_);
        if (keep(buffer))
            buffer = Buffer();
    }

    static constexpr size_t kBatchBytes = 1u << 20;

    size_t kept() const {
        std::lock_guard lock(mutex_);
        return spares_.size();
    }

private:
    static bool has_less_room(const Buffer& b, size_t room) { return b.capacity() < room; }

    // Keeps an empty buffer in its place by room; false when the keeper is full.
    bool keep(Buffer& buffer) {
        // A keeper in the stage's memory keeps only buffers of it, and one outside only
        // buffers from outside: a snapshot of the stage must hold all of the stage's.
        if (stage_memory::owns(this) != stage_memory::owns(buffer.data()))
            return false;
        if (spares_.size() == mostKept_ || bytes_ + bytes_of(buffer) > mostBytes_)
            return false;
        const auto it =
            std::lower_bound(spares_.begin(), spares_.end(), buffer.capacity(), has_less_room);
        bytes_ += bytes_of(buffer);
        spares_.insert(it, std::move(buffer));
        return true;
    }

    static size_t bytes_of(const Buffer& b) {
        return b.capacity() * sizeof(typename Buffer::value_type);
    }
    // A string's room within itself is no room worth keeping.
    static bool is_small_string(const Buffer& b) {
        if constexpr (std::is_same_v<Buffer, std::string>)
            return b.capacity() <= std::string().capacity();
        else
            return false;
    }

    mutable std::mutex mutex_;
    size_t mostKept_;
    size_t mostBytes_;
    size_t batch_;
    size_t bytes_ = 0;
    std::vector<Buffer> spares_;  // by capacity, smallest first
};

}  // namespace eng
