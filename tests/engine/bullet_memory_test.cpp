// Bullet's memory kept for reuse: contacts through compound shapes that form, end and form
// again take nothing more from the heap once the first of them has.

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/engine/physics_fixture.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// Every heap allocation of this program is counted. (GCC takes the free() of a replaced
// operator delete for a mismatch once the two are inlined into one caller.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, std::align_val_t align) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    const size_t a = static_cast<size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t align) {
    return operator new(size, align);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

using physics_test::PhysicsFixture;

struct BulletMemory : PhysicsFixture {
    // A craft of two spheres side by side: a compound shape, whose pairs make Bullet allocate
    // an algorithm per child and a list of manifolds.
    eng::RigidBody* craft(const char* name, eng::Vec3 at) {
        eng::GameObject* o = object(name, at);
        eng::RigidBody* rb = body(o);
        for (float x : {-0.6f, 0.6f}) {
            eng::GameObject* part = object("Part", eng::Vec3(0.0f), 0, o);
            part->set_local_position(eng::Vec3(x, 0.0f, 0.0f));
            sphere(part, 0.5f);
        }
        return rb;
    }
};

TEST_F(BulletMemory, BulletsFreedBlocksAreHandedOutAgain) {
    // Once a physics world exists, Bullet's memory comes through the pool: fresh memory from
    // operator new (a block, and the pool's own records the first time), then the same block
    // again for a request of its size.
    long before = gAllocations.load();
    void* first = btAlignedAlloc(2000, 16);
    EXPECT_GE(gAllocations.load() - before, 1);
    btAlignedFree(first);
    before = gAllocations.load();
    void* again = btAlignedAlloc(1990, 16);
    EXPECT_EQ(gAllocations.load() - before, 0);
    EXPECT_EQ(again, first);
    btAlignedFree(again);
}

TEST_F(BulletMemory, PairsOfCompoundCraftFormingAgainTakeNothingFromTheHeap) {
    eng::RigidBody* a = craft("A", eng::Vec3(0.0f));
    eng::RigidBody* b = craft("B", eng::Vec3(50.0f, 0.0f, 0.0f));
    step();
    // Together for a step (their parts overlap, so Bullet keeps contact data for each pair of
    // children), then far apart for a step (the pair and its data go).
    auto meet_and_part = [&] {
        b->game_object().set_position(eng::Vec3(0.0f, 0.9f, 0.0f));
        b->set_velocity(eng::Vec3(0.0f));
        a->set_velocity(eng::Vec3(0.0f));
        step();
        b->game_object().set_position(eng::Vec3(50.0f, 0.0f, 0.0f));
        step();
    };
    for (int i = 0; i < 3; ++i)
        meet_and_part();  // the first meetings size every pool and list
    ASSERT_GT(physics.stats().syncUpdates, 0);

    const long before = gAllocations.load();
    for (int i = 0; i < 20; ++i)
        meet_and_part();
    EXPECT_EQ(gAllocations.load() - before, 0);
}

}  // namespace
