#include "engine/core/handle.h"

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

uint32_t HandleTable::acquire(Object* object) {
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
    HandleSlot& s = slots()[slot];
    if (s.object)
        revoke(slot);  // released without a destroy request first
    free_slots().push_back(slot);
}

}  // namespace eng::detail
