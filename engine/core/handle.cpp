#include "engine/core/handle.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "engine/core/beside.h"
#include "engine/core/block_pool.h"
#include "engine/core/stage_memory.h"

namespace eng::detail {

namespace {
// The directory of live tables. A key is a serial (never the same twice in a process) over the
// directory place: a handle kept past its table's end finds another table's serial there, or
// none, and reads none.
constexpr uint32_t kPlaces = 256;
struct Place {
    std::atomic<uint32_t> key{0};
    std::atomic<const HandleTable*> table{nullptr};
};
std::array<Place, kPlaces> gDirectory;
std::mutex gDirectoryLock;
uint32_t gSerials = 0;
}  // namespace

HandleTable::HandleTable() {
    // The directory points at the tables of live worlds, which the engine makes before its
    // stage's first snapshot and which live as long as the stage: no snapshot takes them away.
    static const bool named =
        (stage_memory::points_into_stage(&gDirectory, sizeof gDirectory), true);
    (void)named;
    {
        const std::lock_guard lock(gDirectoryLock);
        for (uint32_t i = 0; i < kPlaces; ++i) {
            Place& place = gDirectory[i];
            if (place.key.load(std::memory_order_relaxed) != 0)
                continue;
            gSerials = (gSerials + 1) & 0xffffff;
            if (gSerials == 0)
                gSerials = 1;
            key_ = gSerials << 8 | i;
            place.table.store(this, std::memory_order_relaxed);
            place.key.store(key_, std::memory_order_release);
            break;
        }
    }
    if (key_ == 0)
        std::abort();  // more worlds at once than any run makes
    AllocateBeside beside(this);
    // Room for a stage at its body limit up front: the table then does not grow a doubling at
    // a time as the crowd first gets there.
    slots_.reserve(4096);
    free_.reserve(4096);
    slots_.emplace_back();  // slot 0 is never handed out
}

HandleTable::~HandleTable() {
    const std::lock_guard lock(gDirectoryLock);
    Place& place = gDirectory[key_ & (kPlaces - 1)];
    place.key.store(0, std::memory_order_release);
    place.table.store(nullptr, std::memory_order_relaxed);
}

const HandleTable* HandleTable::find(uint32_t key) {
    const Place& place = gDirectory[key & (kPlaces - 1)];
    if (key == 0 || place.key.load(std::memory_order_acquire) != key)
        return nullptr;
    return place.table.load(std::memory_order_relaxed);
}

uint32_t HandleTable::acquire(Object* object) {
    AllocateBeside beside(this);
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot].object = object;
    return slot;
}

void HandleTable::revoke(uint32_t slot) {
    HandleSlot& s = slots_[slot];
    s.object = nullptr;
    ++s.generation;
}

void HandleTable::release(uint32_t slot) {
    AllocateBeside beside(this);
    HandleSlot& s = slots_[slot];
    if (s.object)
        revoke(slot);  // released without a destroy request first
    free_.push_back(slot);
}

HandleTable::Order HandleTable::order() const {
    return {free_, slots_.size()};
}

bool HandleTable::restore_order(const Order& order) {
    if (order.size == 0 || order.size > slots_.size())
        return false;
    for (uint32_t slot : order.free)
        if (slot >= slots_.size() || slots_[slot].object)
            return false;
    for (std::size_t slot = order.size; slot < slots_.size(); ++slot)
        if (slots_[slot].object)
            return false;
    AllocateBeside beside(this);
    // Slots made since are handed out after the free ones, lowest first, as the table would
    // have grown.
    std::vector<uint32_t> free;
    free.reserve(std::max(slots_.size(), free_.capacity()));
    // Slots that were taken then and are free now go last.
    std::vector<bool> listed(order.size, false);
    for (uint32_t slot : order.free)
        listed[slot] = true;
    for (std::size_t slot = 1; slot < order.size; ++slot)
        if (!listed[slot] && !slots_[slot].object)
            free.push_back(static_cast<uint32_t>(slot));
    for (std::size_t slot = slots_.size(); slot-- > order.size;)
        free.push_back(static_cast<uint32_t>(slot));
    free.insert(free.end(), order.free.begin(), order.free.end());
    free_ = std::move(free);
    return true;
}

}  // namespace eng::detail

namespace eng {

void* Object::operator new(size_t bytes) {
    return object_memory().take(bytes);
}

void Object::operator delete(void* block, size_t bytes) {
    object_memory().give_back(block, bytes);
}

}  // namespace eng
