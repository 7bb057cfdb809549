#include "engine/core/handle.h"

#include <algorithm>

#include "engine/core/block_pool.h"
#include "engine/core/stage_memory.h"

namespace eng::detail {

namespace {
std::vector<uint32_t>& free_slots() {
    static std::vector<uint32_t> list;
    return list;
}
}  // namespace

std::vector<HandleSlot>& HandleTable::slots() {
    static std::vector<HandleSlot> table(1);  // slot 0 is never handed out
    return table;
}

// The table is the stage's: it grows in the stage's memory and its snapshots hold it.
uint32_t HandleTable::acquire(Object* object) {
    stage_memory::Scope stage;
    auto& table = slots();
    auto& free = free_slots();
    uint32_t slot;
    if (!free.empty()) {
        slot = free.back();
        free.pop_back();
    } else {
        slot = static_cast<uint32_t>(table.size());
        table.emplace_back();
    }
    table[slot].object = object;
    return slot;
}

void HandleTable::revoke(uint32_t slot) {
    HandleSlot& s = slots()[slot];
    s.object = nullptr;
    ++s.generation;
}

void HandleTable::release(uint32_t slot) {
    stage_memory::Scope stage;
    HandleSlot& s = slots()[slot];
    if (s.object)
        revoke(slot);  // released without a destroy request first
    free_slots().push_back(slot);
}

HandleTable::Order HandleTable::order() {
    return {free_slots(), slots().size()};
}

bool HandleTable::restore_order(const Order& order) {
    stage_memory::Scope stage;
    auto& table = slots();
    if (order.size == 0 || order.size > table.size())
        return false;
    for (uint32_t slot : order.free)
        if (slot >= table.size() || table[slot].object)
            return false;
    for (std::size_t slot = order.size; slot < table.size(); ++slot)
        if (table[slot].object)
            return false;
    // Slots made since are handed out after the free ones, lowest first, as the table would
    // have grown.
    std::vector<uint32_t> free;
    free.reserve(table.size());
    // Slots that were taken then and are free now go last.
    std::vector<bool> listed(order.size, false);
    for (uint32_t slot : order.free)
        listed[slot] = true;
    for (std::size_t slot = 1; slot < order.size; ++slot)
        if (!listed[slot] && !table[slot].object)
            free.push_back(static_cast<uint32_t>(slot));
    for (std::size_t slot = table.size(); slot-- > order.size;)
        free.push_back(static_cast<uint32_t>(slot));
    free.insert(free.end(), order.free.begin(), order.free.end());
    free_slots() = std::move(free);
    return true;
}

void HandleTable::keep_with_stage() {
    auto& table = slots();
    auto& free = free_slots();
    static bool kept = false;
    if (kept || !stage_memory::available())
        return;
    kept = true;
    {
        // Moved into the stage's memory now, whatever made them before.
        stage_memory::Scope stage;
        table.reserve(std::max<size_t>(4096, table.capacity() * 2));
        free.reserve(std::max<size_t>(4096, free.capacity() * 2));
    }
    stage_memory::keep_with_stage(&table, sizeof table);
    stage_memory::keep_with_stage(&free, sizeof free);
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
