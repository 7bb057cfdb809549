// World values of deep object chains: one walk of the chain per query, the same values to the
// bit as composing each parent's world values in turn.

#include <gtest/gtest.h>

#include "engine/core/math.h"
#include "engine/core/world.h"

namespace {

struct Reference {
    eng::Vec3 position;
    eng::Quat rotation;
    eng::Vec3 scale;
};

// Each parent's world values composed in turn, as a scene's transforms are defined.
Reference reference(const eng::GameObject& o) {
    if (!o.parent())
        return {o.local_position(), o.local_rotation(), o.local_scale()};
    const Reference p = reference(*o.parent());
    return {p.position + p.rotation * (p.scale * o.local_position()),
            p.rotation * o.local_rotation(), p.scale * o.local_scale()};
}

TEST(DeepHierarchy, WorldValuesMatchTheParentByParentCompositionExactly) {
    // Turned, scaled and offset at every level; deeper than the short-chain buffer too.
    eng::World world;
    eng::GameObject* o = nullptr;
    std::vector<eng::GameObject*> chain;
    for (int i = 0; i < 80; ++i) {
        o = world.create_object("L", o);
        o->set_local_position({1.0f + 0.1f * i, 0.5f, -0.25f * (i % 3)});
        o->set_local_euler_angles({3.0f * i, 7.0f, -11.0f * (i % 5)});
        o->set_local_scale({1.01f, 0.99f, i % 2 ? 1.02f : 0.98f});
        chain.push_back(o);
    }
    for (size_t depth : {size_t{1}, size_t{2}, size_t{31}, size_t{32}, size_t{33}, size_t{80}}) {
        SCOPED_TRACE(depth);
        const eng::GameObject& leaf = *chain[depth - 1];
        const Reference r = reference(leaf);
        EXPECT_EQ(leaf.position(), r.position);
        EXPECT_EQ(leaf.rotation(), r.rotation);
        EXPECT_EQ(leaf.lossy_scale(), r.scale);
        const eng::Vec3 local{0.3f, -2.0f, 5.0f};
        EXPECT_EQ(leaf.transform_point(local), r.position + r.rotation * (r.scale * local));
        const eng::Mat4 m = leaf.local_to_world();
        EXPECT_EQ(eng::Vec3(m[3]), r.position);
    }
    // Setting a world position below a deep chain lands there.
    eng::GameObject* leaf = chain.back();
    leaf->set_position({5, 6, 7});
    const eng::Vec3 p = leaf->position();
    EXPECT_NEAR(p.x, 5.0f, 1e-2f);
    EXPECT_NEAR(p.y, 6.0f, 1e-2f);
    EXPECT_NEAR(p.z, 7.0f, 1e-2f);
}

TEST(DeepHierarchy, AChainOfThousandsAnswersEveryLevel) {
    // Made at run time (files stop at 64 levels): every level's position is asked once, as a
    // dump does; per-query walks of the square of the depth would take minutes here.
    eng::World world;
    eng::GameObject* o = nullptr;
    std::vector<eng::GameObject*> chain;
    for (int i = 0; i < 3000; ++i) {
        o = world.create_object("L", o);
        o->set_local_position({1, 0, 0});
        chain.push_back(o);
    }
    for (size_t i = 0; i < chain.size(); ++i)
        ASSERT_EQ(chain[i]->position(), eng::Vec3(static_cast<float>(i + 1), 0, 0));
}

}  // namespace
