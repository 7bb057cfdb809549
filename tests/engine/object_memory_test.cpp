// Kept memory: objects, components and Bullet's blocks made where destroyed ones were.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/block_pool.h"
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
