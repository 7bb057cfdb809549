// What a stage owns is its world's: the handle table, the random source and the world's parts
// (the buffer keepers, the camera list, the renderer's lists) are made beside the world, so a
// snapshot of the stage's memory holds them and putting one back takes back what was made after
// it; two worlds in one process keep apart.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/kept_buffers.h"
#include "engine/core/stage_memory.h"
#include "engine/core/world.h"

namespace {

namespace sm = eng::stage_memory;

class Marker : public eng::Component {};

TEST(StageParts, TwoWorldsHaveTheirOwnHandlesAndRandomSources) {
    eng::World a, b;
    a.random().seed(5);
    b.random().seed(5);
    const float first = a.random().value();
    for (int i = 0; i < 3; ++i)
        a.random().value();
    EXPECT_EQ(b.random().value(), first) << "draws in one world move no other";

    eng::GameObject* inA = a.create_object("In_A");
    eng::GameObject* inB = b.create_object("In_B");
    const eng::Ref<eng::GameObject> refA(inA), refB(inB);
    EXPECT_EQ(inA->handle_slot(), inB->handle_slot()) << "each world numbers its own slots";
    EXPECT_EQ(refA.get(), inA);
    EXPECT_EQ(refB.get(), inB);
    EXPECT_FALSE(refA == refB);
    Marker* marker = inB->add_component<Marker>();
    EXPECT_EQ(eng::Ref<Marker>(marker).get(), marker);
}

TEST(StageParts, AHandleKeptPastItsWorldReadsNone) {
    eng::Ref<eng::GameObject> kept;
    eng::Ref<Marker> keptMarker;
    {
        eng::World gone;
        eng::GameObject* o = gone.create_object("Gone");
        kept.reset(o);
        keptMarker.reset(o->add_component<Marker>());
        ASSERT_TRUE(kept);
    }
    // A world made now may take the gone one's place, and its objects the same slots.
    eng::World next;
    eng::GameObject* o = next.create_object("Next");
    o->add_component<Marker>();
    EXPECT_EQ(kept.get(), nullptr);
    EXPECT_EQ(keptMarker.get(), nullptr);
}

TEST(StageParts, AComponentGetsItsHandleWhenItJoinsAWorld) {
    Marker loose;  // never added to an object
    EXPECT_EQ(eng::Ref<Marker>(&loose).get(), nullptr);
    eng::World world;
    eng::GameObject* o = world.create_object("Holder");
    Marker* m = o->add_component<Marker>();
    eng::Ref<Marker> ref(m);
    EXPECT_EQ(ref.get(), m);
    world.destroy(m);
    EXPECT_EQ(ref.get(), nullptr);
}

// The keeper a frame first asks for after a snapshot is the world's, made in the stage's
// memory: putting the snapshot back takes it away with everything else made since, and the
// next use makes it again. (A keeper the process made lazily, reached through a static, would
// still be pointed at after the restore while its block was handed out again: its lock
// overwritten, the next launch froze.)
TEST(StageParts, APartMadeAfterASnapshotGoesWithItsRestore) {
    if (!sm::reserve())
        GTEST_SKIP() << "no stage memory in this build";
    using Keeper = eng::KeptBuffers<std::vector<int>>;
    sm::Scope stage;
    auto* world = new eng::World();
    world->create_object("Anchor");
    sm::Snapshot snapshot;
    sm::take(snapshot);

    Keeper& keeper = world->kept_buffers<std::vector<int>>();
    std::vector<int> given(100, 1);
    keeper.give_back(given);
    EXPECT_EQ(keeper.kept(), 1u);
    eng::GameObject* later = world->create_object("Later");
    const eng::Ref<eng::GameObject> laterRef(later);

    sm::restore(snapshot);
    EXPECT_EQ(world->find_part<Keeper>(), nullptr) << "made after the snapshot: gone with it";
    EXPECT_EQ(laterRef.get(), nullptr) << "the slot table is as it was at the snapshot";
    // Blocks handed out now may lie where the keeper and its lock were.
    std::vector<std::vector<int>*> fresh;
    for (int i = 0; i < 64; ++i)
        fresh.push_back(new std::vector<int>(32, i));
    Keeper& again = world->kept_buffers<std::vector<int>>();
    EXPECT_EQ(again.kept(), 0u);
    std::vector<int> other(100, 2);
    again.give_back(other);
    EXPECT_EQ(again.take(50).capacity(), 100u);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(*fresh[static_cast<size_t>(i)], std::vector<int>(32, i));
        delete fresh[static_cast<size_t>(i)];
    }
    delete world;
}

}  // namespace
