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

// ---- the stage's memory: what a stage makes lies in one region that can be copied aside and
// put back, every pointer in it still good ----

namespace {

namespace sm = eng::stage_memory;

TEST(StageMemory, BlocksOfEverySizeAndAlignmentComeFromTheRegionAndAreReused) {
    if (!sm::reserve())
        GTEST_SKIP() << "no stage memory in this build";
    struct Case {
        size_t bytes;
        size_t align;
    };
    const Case cases[] = {{1, 16},    {16, 16},      {17, 16}, {256, 16},   {257, 16},
                          {4000, 16}, {1 << 20, 16}, {24, 64}, {100, 4096}, {5 << 20, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + " bytes aligned to " + std::to_string(c.align));
        void* p;
        {
            sm::Scope stage;
            p = ::operator new(c.bytes, std::align_val_t(c.align));
        }
        ASSERT_TRUE(sm::owns(p));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.align, 0u);
        std::memset(p, 0x5a, c.bytes);
        ::operator delete(p,
                          std::align_val_t(c.align));  // freed outside: it goes back all the same
        sm::Scope stage;
        void* again = ::operator new(c.bytes, std::align_val_t(c.align));
        EXPECT_EQ(again, p) << "a freed block waits for the next of its size";
        ::operator delete(again, std::align_val_t(c.align));
    }
    sm::Scope stage;
    sm::Outside outside;
    auto* heap = new int(3);
    EXPECT_FALSE(sm::owns(heap)) << "inside an Outside, the ordinary heap";
    delete heap;
}

TEST(StageMemory, ASnapshotPutsBackWhatTheStageHeldAndForgetsWhatCameAfter) {
    if (!sm::reserve())
        GTEST_SKIP() << "no stage memory in this build";
    static int counter = 0;  // process-wide, kept with the stage
    static std::vector<std::string>* held = nullptr;
    static const bool kept = (sm::keep_with_stage(&counter, sizeof counter),
                              sm::keep_with_stage(&held, sizeof held), true);
    (void)kept;
    sm::Scope stage;
    held = new std::vector<std::string>{"a name longer than a short string holds", "b"};
    counter = 1;
    sm::Snapshot snapshot;
    sm::take(snapshot);

    // After the snapshot: the list grows past its room, strings are freed and made, a block
    // allocated, the counter moves.
    for (int i = 0; i < 100; ++i)
        held->push_back("another string long enough to need room of its own #" + std::to_string(i));
    held->erase(held->begin());
    auto* later = new std::string(300, 'x');
    counter = 99;

    sm::restore(snapshot);
    EXPECT_EQ(counter, 1);
    ASSERT_EQ(held->size(), 2u);
    EXPECT_EQ((*held)[0], "a name longer than a short string holds");
    EXPECT_EQ((*held)[1], "b");
    (void)later;  // gone with the restore: its block is free again
    // What is made now does not land on what the snapshot held.
    std::vector<std::string> fresh(50, std::string(200, 'y'));
    held->push_back("after");
    EXPECT_EQ((*held)[0], "a name longer than a short string holds");
    EXPECT_EQ(fresh.back(), std::string(200, 'y'));
    delete held;
    held = nullptr;
}

// A routine is a coroutine frame: put back with its stage, it resumes where it was then.
class Counting : public eng::Component {
public:
    int ticks = 0;
    void start() override { world().start_routine(*this, Count()); }
    eng::Routine Count() {
        for (;;) {
            ++ticks;
            co_await eng::next_frame();
        }
    }
};

TEST(StageMemory, ARoutinePutBackResumesWhereItWasAtTheSnapshot) {
    if (!sm::reserve())
        GTEST_SKIP() << "no stage memory in this build";
    sm::Scope stage;
    auto* world = new eng::World();  // in the stage's memory, as the engine makes its own
    Counting* c = world->create_object("Clock")->add_component<Counting>();
    for (int i = 0; i < 5; ++i)
        world->frame(1.0f / 60.0f);
    const int atSnapshot = c->ticks;
    sm::Snapshot snapshot;
    sm::take(snapshot);
    for (int i = 0; i < 7; ++i)
        world->frame(1.0f / 60.0f);
    world->create_object("Later")->add_component<Counting>();
    EXPECT_EQ(c->ticks, atSnapshot + 7);
    sm::restore(snapshot);
    EXPECT_EQ(c->ticks, atSnapshot);
    EXPECT_EQ(world->roots().size(), 1u) << "the object made after the snapshot is gone";
    world->frame(1.0f / 60.0f);
    EXPECT_EQ(c->ticks, atSnapshot + 1);
    delete world;
}

}  // namespace
