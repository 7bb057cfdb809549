// World-to-screen projection without a renderer (headless runs): pixels from the bottom-left
// of the input's screen, depth along the camera's forward axis.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/world.h"
#include "engine/render/components.h"

namespace {

using eng::Vec3;

struct ProjectionCase {
    const char* name;
    Vec3 cameraForward;
    Vec3 point;
    Vec3 expected;  // x, y pixels; z depth
};

class Projection : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(Projection, KnownPointsLandOnKnownPixels) {
    const ProjectionCase& c = GetParam();
    eng::World world;
    world.input().screen_width = 1280;
    world.input().screen_height = 720;
    eng::GameObject* o = world.create_object("Camera");
    o->set_position({0, 0, 0});
    o->look_along(c.cameraForward);
    eng::Camera* camera = o->add_component<eng::Camera>();
    camera->fieldOfView = 60.0f;
    const Vec3 p = camera->world_to_screen_point(c.point);
    EXPECT_NEAR(p.x, c.expected.x, 0.05f);
    EXPECT_NEAR(p.y, c.expected.y, 0.05f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
}

const float kHalfHeight = 10.0f * std::tan(30.0f * eng::kDeg2Rad);  // at distance 10
const float kHalfWidth = kHalfHeight * 1280.0f / 720.0f;

INSTANTIATE_TEST_SUITE_P(
    Points, Projection,
    ::testing::Values(
        ProjectionCase{"StraightAhead", {0, 0, 1}, {0, 0, 10}, {640, 360, 10}},
        ProjectionCase{"TopEdge", {0, 0, 1}, {0, kHalfHeight, 10}, {640, 720, 10}},
        ProjectionCase{"BottomLeftCorner", {0, 0, 1}, {-kHalfWidth, -kHalfHeight, 10}, {0, 0, 10}},
        ProjectionCase{"RightEdge", {0, 0, 1}, {kHalfWidth, 0, 10}, {1280, 360, 10}},
        // Behind the camera: negative depth, and the point is mirrored as a projection does.
        ProjectionCase{"Behind", {0, 0, 1}, {kHalfWidth * 0.5f, 0, -10}, {320, 360, -10}},
        // Looking along +X the camera's right is -Z (a left-handed frame, +Y up).
        ProjectionCase{"TurnedRightIsMinusZ", {1, 0, 0}, {10, 0, -kHalfWidth}, {1280, 360, 10}},
        ProjectionCase{"LookingUp", {0, 1, 0}, {0, 20, 0}, {640, 360, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Camera, DepthIsAlongTheViewNotTheDistance) {
    eng::World world;
    eng::GameObject* o = world.create_object("Camera");
    o->set_position({1, 2, 3});
    eng::Camera* camera = o->add_component<eng::Camera>();
    EXPECT_NEAR(camera->world_to_screen_point({5, 2, 7}).z, 4.0f, 1e-5f);
    EXPECT_NEAR(camera->world_to_screen_point({1, 2, 3}).z, 0.0f, 1e-5f);
}

TEST(Camera, BadSettingsNeverGiveNaN) {
    eng::World world;
    world.input().screen_width = 0;  // a screen not known yet
    world.input().screen_height = 0;
    eng::GameObject* o = world.create_object("Camera");
    eng::Camera* camera = o->add_component<eng::Camera>();
    for (float fov : {std::nanf(""), 0.0f, -30.0f, 400.0f}) {
        camera->fieldOfView = fov;
        camera->nearClipPlane = std::nanf("");
        camera->farClipPlane = -1.0f;
        for (const Vec3& p : {Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(3, 1, -2)}) {
            const Vec3 s = camera->world_to_screen_point(p);
            EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z)) << fov;
        }
    }
}

TEST(Camera, MainIsTheEnabledOneWithTheHighestDepth) {
    eng::World world;
    eng::Camera* a = world.create_object("A")->add_component<eng::Camera>();
    eng::Camera* b = world.create_object("B")->add_component<eng::Camera>();
    b->depth = 2;
    EXPECT_EQ(eng::Camera::main(world), b);
    b->set_enabled(false);
    EXPECT_EQ(eng::Camera::main(world), a);
    a->game_object().set_active(false);
    EXPECT_EQ(eng::Camera::main(world), nullptr);
}

// On equal depth the scene's order decides, not the order the cameras were made in; a
// destroyed camera is never picked, and a world of its own sees only its cameras.
TEST(Camera, MainOnATieIsTheFirstInTheScenesOrder) {
    eng::World world;
    eng::GameObject* first = world.create_object("First");
    eng::GameObject* second = world.create_object("Second");
    eng::Camera* late = second->add_component<eng::Camera>();
    eng::GameObject* child = world.create_object("Child", first);
    eng::Camera* deep = world.create_object("Deeper", child)->add_component<eng::Camera>();
    EXPECT_EQ(eng::Camera::main(world), deep);
    eng::Camera* onChild = child->add_component<eng::Camera>();
    EXPECT_EQ(eng::Camera::main(world), onChild) << "a parent comes before its children";
    eng::Camera* sameObject = child->add_component<eng::Camera>();
    EXPECT_EQ(eng::Camera::main(world), onChild) << "components in order on one object";
    world.destroy(onChild);
    world.frame(0.02f);
    EXPECT_EQ(eng::Camera::main(world), sameObject);
    world.destroy(child);
    world.frame(0.02f);
    EXPECT_EQ(eng::Camera::main(world), late);
    {
        eng::World other;
        EXPECT_EQ(eng::Camera::main(other), nullptr);
    }
    world.destroy(second);
    world.frame(0.02f);
    EXPECT_EQ(eng::Camera::main(world), nullptr);
}

}  // namespace
