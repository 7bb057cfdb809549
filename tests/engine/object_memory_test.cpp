// Kept memory: objects, components and Bullet's blocks made where destroyed ones were, and the
// stage's memory that snapshots copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/curve.h"
#include "engine/core/kept_buffers.h"
#include "engine/core/stage_memory.h"
#include "engine/core/world.h"

namespace {

// State a reused block could carry over if construction missed something.
class Stateful : public eng::Component {
public:
    int count = 0;
    std::string label;
    eng::Ref<eng::GameObject> target;
    std::vector<int> history;
    void start() override { ++starts; }
    int starts = 0;
};

class Other : public eng::Component {};

TEST(ObjectMemory, AnObjectMadeWhereADestroyedOneWasReadsAsNew) {
    eng::World world;
    eng::GameObject* anchor = world.create_object("Anchor");
    std::set<const void*> oldObjects, oldComponents;
    std::vector<eng::Ref<eng::GameObject>> oldRefs;
    std::vector<eng::Ref<Stateful>> oldStateful;
    for (int i = 0; i < 20; ++i) {
        eng::GameObject* o = world.create_object("Craft_" + std::to_string(i));
        o->set_layer(9);
        o->set_local_position(eng::Vec3(1.0f, 2.0f, 3.0f));
        world.create_object("Part", o);
        auto* s = o->add_component<Stateful>();
        o->add_component<Other>();
        s->count = 41 + i;
        s->label = "a label long enough to live on the heap";
        s->target.reset(anchor);
        s->history.assign(100, i);
        oldObjects.insert(o);
        oldComponents.insert(s);
        oldRefs.emplace_back(o);
        oldStateful.emplace_back(s);
    }
    world.frame(1.0f / 60.0f);  // every Stateful starts once
    for (auto& r : oldRefs)
        world.destroy(r.get());
    world.frame(1.0f / 60.0f);  // their memory goes at the end of this frame

    int reusedObjects = 0, reusedComponents = 0;
    std::vector<Stateful*> fresh;
    for (int i = 0; i < 20; ++i) {
        eng::GameObject* o = world.create_object("New");
        auto* s = o->add_component<Stateful>();
        reusedObjects += oldObjects.count(o) > 0;
        reusedComponents += oldComponents.count(s) > 0;
        EXPECT_EQ(o->name(), "New");
        EXPECT_EQ(o->layer(), 0);
        EXPECT_EQ(o->local_position(), eng::Vec3(0.0f));
        EXPECT_TRUE(o->children().empty());
        EXPECT_EQ(o->components().size(), 1u);
        EXPECT_EQ(o->get_component<Other>(), nullptr);
        EXPECT_EQ(s->count, 0);
        EXPECT_TRUE(s->label.empty());
        EXPECT_EQ(s->target.get(), nullptr);
        EXPECT_TRUE(s->history.empty());
        EXPECT_EQ(&s->game_object(), o);
        fresh.push_back(s);
    }
    // The pool did hand the old places out again, so the checks above were on reused memory.
    EXPECT_GT(reusedObjects, 0);
    EXPECT_GT(reusedComponents, 0);
    // Handles to the old ones read none, even where a new one now sits at the same address.
    for (const auto& r : oldRefs)
        EXPECT_EQ(r.get(), nullptr);
    for (const auto& r : oldStateful)
        EXPECT_EQ(r.get(), nullptr);
    // The new components get their own first frame.
    world.frame(1.0f / 60.0f);
    for (Stateful* s : fresh)
        EXPECT_EQ(s->starts, 1);
}

TEST(KeptBuffers, TheSmallestKeptBufferWithRoomIsTakenEmpty) {
    eng::KeptBuffers<std::vector<int>> keeper(8, 1 << 20, 1);
    const int* room[3];
    for (size_t i = 0; i < 3; ++i) {
        std::vector<int> v(10 * (i + 1), 7);  // room for 10, 20, 30, given back out of order
        room[i] = v.data();
        keeper.give_back(v);
        EXPECT_EQ(v.capacity(), 0u);  // the room left with it
    }
    EXPECT_EQ(keeper.kept(), 3u);
    const struct {
        size_t wanted;
        const int* from;  // null: none kept fits, a new one is made
    } cases[] = {{15, room[1]}, {5, room[0]}, {30, room[2]}, {1, nullptr}};
    for (const auto& c : cases) {
        std::vector<int> v = keeper.take(c.wanted);
        EXPECT_TRUE(v.empty()) << c.wanted;
        EXPECT_GE(v.capacity(), c.wanted);
        if (c.from)
            EXPECT_EQ(v.data(), c.from) << c.wanted;
        else
            EXPECT_TRUE(std::find(std::begin(room), std::end(room), v.data()) == std::end(room));
    }
    EXPECT_EQ(keeper.kept(), 0u);
}

TEST(KeptBuffers, KeepsNoMoreThanItsCountAndBytesAndNoStringsThatNeedNoRoom) {
    eng::KeptBuffers<std::vector<char>> keeper(2, 100, 1);
    for (size_t size : {60, 60, 30, 10}) {
        std::vector<char> v(size);
        keeper.give_back(v);
    }
    EXPECT_EQ(keeper.kept(), 2u);  // 60 + 30: a second 60 is over the bytes, 10 over the count
    EXPECT_EQ(keeper.take(31).capacity(), 60u);

    eng::KeptBuffers<std::string> names;
    std::string shortName = "Body", longName = "a name that lives on the heap";
    names.give_back(shortName);
    names.give_back(longName);
    EXPECT_EQ(names.kept(), 1u);
    EXPECT_TRUE(longName.empty());
}

TEST(KeptBuffers, WithNoneFittingABatchIsMadeWithinTheLimits) {
    eng::KeptBuffers<std::vector<double>> keeper(100, 1000 * sizeof(double), 8);
    const std::vector<double> first = keeper.take(100);
    EXPECT_GE(first.capacity(), 100u);
    EXPECT_EQ(keeper.kept(), 7u);  // the rest of the batch of 8 waits for the next ones
    for (int i = 0; i < 7; ++i)
        EXPECT_GE(keeper.take(100).capacity(), 100u);
    EXPECT_EQ(keeper.kept(), 0u);
    keeper.take(300);  // a batch of 300s: only three more fit in the bytes
    EXPECT_EQ(keeper.kept(), 3u);
    eng::KeptBuffers<std::string> names(100, 1 << 20, 8);
    names.take(4);  // room a string has in itself: none made to keep
    EXPECT_EQ(names.kept(), 0u);
}

TEST(KeptBuffers, MakingRoomKeepsWhatTheBufferHeld) {
    eng::KeptBuffers<std::vector<std::string>> keeper(8, 1 << 20, 1);
    std::vector<std::string> bigger;
    bigger.reserve(16);
    const void* biggerRoom = bigger.data();
    keeper.give_back(bigger);
    std::vector<std::string> v = {"first", "second", "a third long enough for the heap"};
    keeper.make_room(v, 10);
    EXPECT_EQ(v.data(), biggerRoom);
    EXPECT_EQ(v, (std::vector<std::string>{"first", "second", "a third long enough for the heap"}));
    EXPECT_EQ(keeper.kept(), 1u);  // the old room, for the next one
    keeper.make_room(v, 2);        // room enough: nothing changes
    EXPECT_EQ(v.data(), biggerRoom);
}

// Names, component lists and curve keys made in the room freed ones left read only what they
// were given.
TEST(ObjectMemory, ObjectsMadeInFreedListsAndNamesReadAsNew) {
    eng::World world;
    const std::string longName = "Stage_Pieces_Tank_Bottom_Trail";
    const void* oldName = nullptr;
    {
        eng::GameObject* o = world.create_object(longName + "_old_and_longer");
        for (int i = 0; i < 6; ++i)
            o->add_component<Stateful>();
        oldName = o->name().data();
        world.destroy(o);
        world.frame(1.0f / 60.0f);
    }
    eng::GameObject* o = world.create_object(longName);
    EXPECT_EQ(o->name(), longName);
    EXPECT_EQ(o->name().data(), oldName);
    EXPECT_TRUE(o->components().empty());
    o->reserve_components(3);
    auto* a = o->add_component<Stateful>();
    auto* b = o->add_component<Other>();
    auto* c = o->add_component<Stateful>();
    ASSERT_EQ(o->components().size(), 3u);
    EXPECT_EQ(o->components()[0].get(), a);
    EXPECT_EQ(o->components()[1].get(), b);
    EXPECT_EQ(o->components()[2].get(), c);
    EXPECT_EQ(world.create_object("Short")->name(), "Short");

    {
        eng::Curve old({{0, 1, 0, 0}, {1, 2, 0, 0}, {2, 3, 0, 0}, {3, 4, 0, 0}});
        eng::Curve moved;
        moved = std::move(old);
        moved.give_back_keys(world.kept_buffers<std::vector<eng::Keyframe>>());
        EXPECT_TRUE(moved.empty());
    }
    std::vector<eng::Keyframe> keys = world.kept_buffers<std::vector<eng::Keyframe>>().take(2);
    EXPECT_TRUE(keys.empty());
    keys.push_back({0.0f, 5.0f, 0.0f, 0.0f});
    keys.push_back({1.0f, 9.0f, 0.0f, 0.0f});
    const eng::Curve fresh(std::move(keys));
    EXPECT_EQ(fresh.keys().size(), 2u);
    EXPECT_FLOAT_EQ(fresh.evaluate(1.0f), 9.0f);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(ObjectMemoryDeathTest, AUseOfAFreedComponentIsStillReported) {
    EXPECT_DEATH(
        {
            eng::World world;
            eng::GameObject* o = world.create_object("Gone");
            Stateful* s = o->add_component<Stateful>();
            world.destroy(o);
            world.frame(1.0f / 60.0f);
            volatile int* count = &s->count;
            *count = 7;
        },
        "use-after-poison");
}

TEST(ObjectMemoryDeathTest, AUseOfAFreedPoolBlockIsStillReported) {
    // Bullet's memory comes from a pool of the same kind.
    EXPECT_DEATH(
        {
            eng::BlockPool pool(4096);
            auto* block = static_cast<volatile char*>(pool.take(96));
            block[0] = 1;
            pool.give_back(const_cast<char*>(block), 96);
            block[50] = 2;
        },
        "use-after-poison");
}
#else
TEST(ObjectMemoryDeathTest, AUseOfAFreedComponentIsStillReported) {
    GTEST_SKIP() << "only an AddressSanitizer build can see it";
}
#endif

}  // namespace

// The stage's memory as the engine reserves it (reserved address space on this system); the
// same cases run with the region as one heap block in stage_memory_heap_block_test.cpp.
#include "tests/engine/stage_memory_cases.h"
