// Bullet's memory kept for reuse: contacts through compound shapes that form, end and form
// again take nothing more from the heap once the first of them has.

#include <LinearMath/btAlignedAllocator.h>

// Every heap allocation of this program is counted: it links the benches' counting operator new.
#include "bench/physics_alloc_counter.h"
#include "tests/engine/physics_fixture.h"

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
    long before = bench::allocations();
    void* first = btAlignedAlloc(2000, 16);
    EXPECT_GE(bench::allocations() - before, 1);
    btAlignedFree(first);
    before = bench::allocations();
    void* again = btAlignedAlloc(1990, 16);
    EXPECT_EQ(bench::allocations() - before, 0);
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

    const long before = bench::allocations();
    for (int i = 0; i < 20; ++i)
        meet_and_part();
    EXPECT_EQ(bench::allocations() - before, 0);
}

}  // namespace
