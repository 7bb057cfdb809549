#pragma once
// Weak handles: a slot index plus a generation, in the handle table of the world the object
// belongs to. Slot 0 is "none". A handle reads as none from the moment its object is destroyed
// (not when its memory is released), so a handle kept across frames can always be tested; one
// kept past its world's end reads none too.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace eng {

class Object;

namespace detail {
struct HandleSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

// A world's slot table: its objects take a slot when they join the world (an object when it
// is made, a component when it is added to one) and give it back when their memory is
// released. The table is part of its world, so it lives where the world does (in the stage's
// memory for an engine's world) and a snapshot of the stage holds it.
//
// A handle names its table by a key: the live tables are listed in a process-wide directory
// that only the making and the end of a table change, never a frame, so a handle held
// anywhere finds its table, and a handle whose world is gone reads none.
class HandleTable {
public:
    HandleTable();
    ~HandleTable();
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    uint32_t acquire(Object* object);
    // The object is being destroyed: every handle to it reads as none from now on.
    void revoke(uint32_t slot);
    // The object's memory is gone: the slot may be reused.
    void release(uint32_t slot);
    Object* lookup(uint32_t slot, uint32_t generation) const {
        if (slot >= slots_.size())
            return nullptr;
        const HandleSlot& s = slots_[slot];
        return s.generation == generation ? s.object : nullptr;
    }
    uint32_t generation(uint32_t slot) const { return slots_[slot].generation; }
    uint32_t key() const { return key_; }
    // The live table of a key, none once its world is gone.
    static const HandleTable* find(uint32_t key);

    // Which slots are free and in which order they will be handed out, and how many the table
    // has: what the next objects' slot numbers depend on. A stage played again from its start
    // puts this back, so its objects get the slots they got the first time (and everything
    // ordered by slot comes out in the same order).
    struct Order {
        std::vector<uint32_t> free;
        size_t size = 0;
    };
    Order order() const;
    // False, changing nothing, unless every slot free in `order` (and every slot it did not
    // have yet) is free now.
    bool restore_order(const Order& order);

private:
    std::vector<HandleSlot> slots_;
    std::vector<uint32_t> free_;
    uint32_t key_ = 0;
};
}  // namespace detail

// Base of everything a handle can point to: scene objects and components.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() {
        if (table_)
            table_->release(slot_);
    }

    // Objects and components are made in object_memory() (block_pool.h): a destroyed one's
    // memory goes to the next of its size, so the parts of a craft made again and again stop
    // reaching the heap. A handle to the old one still reads none, by its generation.
    static void* operator new(size_t bytes);
    static void operator delete(void* block, size_t bytes);
    // Nothing needs more than the pool's 16-byte alignment; a type that did would not compile.
    static void* operator new(size_t, std::align_val_t) = delete;

    uint32_t handle_slot() const { return slot_; }
    const detail::HandleTable* handle_table() const { return table_; }
    // False once destroy was requested; the memory may still be there until the frame ends.
    bool alive() const { return !revoked_; }

protected:
    // Takes a slot in a world's table (once; an object has one world).
    void join(detail::HandleTable& table) {
        if (!table_) {
            table_ = &table;
            slot_ = table.acquire(this);
        }
    }
    void revoke_handles() {
        if (!revoked_) {
            revoked_ = true;
            if (table_)
                table_->revoke(slot_);
        }
    }

private:
    detail::HandleTable* table_ = nullptr;
    uint32_t slot_ = 0;
    bool revoked_ = false;
};

// A weak reference to an Object of type T. Converts to T* (null once destroyed).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) { reset(object); }

    void reset(T* object = nullptr) {
        const detail::HandleTable* table = object ? object->handle_table() : nullptr;
        if (table && object->alive()) {
            table_ = table->key();
            slot_ = object->handle_slot();
            generation_ = table->generation(slot_);
        } else {
            table_ = 0;
            slot_ = 0;
            generation_ = 0;
        }
    }
    T* get() const {
        if (slot_ == 0)
            return nullptr;
        const detail::HandleTable* table = detail::HandleTable::find(table_);
        return table ? static_cast<T*>(table->lookup(slot_, generation_)) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const {
        return table_ == other.table_ && slot_ == other.slot_ && generation_ == other.generation_;
    }

private:
    uint32_t table_ = 0;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace eng
