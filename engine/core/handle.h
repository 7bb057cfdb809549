#pragma once
// Weak handles: a slot index plus a generation. Slot 0 is "none". A handle reads as none
// from the moment its object is destroyed (not when its memory is released), so a
// handle kept across frames can always be tested.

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

// Process-wide slot table shared by every world; objects take a slot when they are made
// and give it back when their memory is released.
class HandleTable {
public:
    static uint32_t acquire(Object* object);
    // The object is being destroyed: every handle to it reads as none from now on.
    static void revoke(uint32_t slot);
    // The object's memory is gone: the slot may be reused.
    static void release(uint32_t slot);
    static Object* lookup(uint32_t slot, uint32_t generation) {
        const HandleSlot& s = slots()[slot];
        return s.generation == generation ? s.object : nullptr;
    }
    static uint32_t generation(uint32_t slot) { return slots()[slot].generation; }

    // Which slots are free and in which order they will be handed out, and how many the table
    // has: what the next objects' slot numbers depend on. A stage played again from its start
    // puts this back, so its objects get the slots they got the first time (and everything
    // ordered by slot comes out in the same order).
    struct Order {
        std::vector<uint32_t> free;
        size_t size = 0;
    };
    static Order order();
    // False, changing nothing, unless every slot free in `order` (and every slot it did not
    // have yet) is free now.
    static bool restore_order(const Order& order);
    // Makes the table part of every stage snapshot (stage_memory.h); once per process.
    static void keep_with_stage();

private:
    static std::vector<HandleSlot>& slots();
};
}  // namespace detail

// Base of everything a handle can point to: scene objects and components.
class Object {
public:
    Object() : slot_(detail::HandleTable::acquire(this)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { detail::HandleTable::release(slot_); }

    // Objects and components are made in object_memory() (block_pool.h): a destroyed one's
    // memory goes to the next of its size, so the parts of a craft made again and again stop
    // reaching the heap. A handle to the old one still reads none, by its generation.
    static void* operator new(size_t bytes);
    static void operator delete(void* block, size_t bytes);
    // Nothing needs more than the pool's 16-byte alignment; a type that did would not compile.
    static void* operator new(size_t, std::align_val_t) = delete;

    uint32_t handle_slot() const { return slot_; }
    // False once destroy was requested; the memory may still be there until the frame ends.
    bool alive() const { return !revoked_; }

protected:
    void revoke_handles() {
        if (!revoked_) {
            revoked_ = true;
            detail::HandleTable::revoke(slot_);
        }
    }

private:
    uint32_t slot_;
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
        if (object && object->alive()) {
            slot_ = object->handle_slot();
            generation_ = detail::HandleTable::generation(slot_);
        } else {
            slot_ = 0;
            generation_ = 0;
        }
    }
    T* get() const {
        if (slot_ == 0)
            return nullptr;
        return static_cast<T*>(detail::HandleTable::lookup(slot_, generation_));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const {
        return slot_ == other.slot_ && generation_ == other.generation_;
    }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace eng
