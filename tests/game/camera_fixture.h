#pragma once
// The small stage of stage_fixture.h with the camera rig on it, as the stages hang it:
// Camera_Pivot (turned to look down) -> Camera_Rotation -> Main_Camera (on the rotation's +X
// axis, 100 units out, facing the pivot), a touch observer, and a planet manager over the
// planet "Rock" (radius 20, at the origin). Frames and physics steps both run at 60 a second;
// touches are injected into the frame they belong to.

#include <functional>
#include <vector>

#include "Scripts/Camera_Scripts/Camera_Pivot_CS.h"
#include "Scripts/Camera_Scripts/Camera_Rotation_CS.h"
#include "Scripts/Camera_Scripts/Camera_Rotation_Input_CS.h"
#include "Scripts/Camera_Scripts/Camera_Zoom_CS.h"
#include "Scripts/Camera_Scripts/Camera_Zoom_Input_CS.h"
#include "Scripts/Planet_Manager_CS.h"
#include "Scripts/Touch_Event_Listener_CS.h"
#include "Scripts/Touch_Observer_CS.h"
#include "engine/render/components.h"
#include "tests/game/stage_fixture.h"

namespace camera {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kWidth = 1280.0f;

class CameraTest : public stage::StageTest {
public:
    Planet_Manager_CS* planets = nullptr;
    Camera_Pivot_CS* pivot = nullptr;
    Camera_Rotation_CS* rotation = nullptr;
    Camera_Zoom_CS* zoom = nullptr;
    eng::Camera* lens = nullptr;

    using Input = std::function<void(eng::InputState&)>;

    void SetUp() override {
        StageTest::SetUp();
        world.time().set_fixed_step(kFrame);
        world.input().screen_width = static_cast<int>(kWidth);
        world.input().screen_height = 720;
        headless.runner().set_input_source([this](eng::World& w) {
            w.input().begin_frame();
            for (const Input& input : pending)
                input(w.input());
            pending.clear();
        });
        world.create_object("Touch_Observer")->add_component<Touch_Observer_CS>();

        eng::GameObject* manager = world.create_object("Planets");
        world.find("Rock")->set_parent(manager);
        planets = manager->add_component<Planet_Manager_CS>();

        eng::GameObject* p = world.create_object("Camera_Pivot");
        p->set_euler_angles({90.0f, 0.0f, 0.0f});
        eng::GameObject* r = world.create_object("Camera_Rotation", p);
        r->set_local_euler_angles({0.0f, 90.0f, -60.0f});
        eng::GameObject* c = world.create_object("Main_Camera", r);
        c->set_local_position({100.0f, 0.0f, 0.0f});
        c->set_local_euler_angles({0.0f, -90.0f, 0.0f});
        lens = c->add_component<eng::Camera>();
        lens->fieldOfView = 60.0f;
        zoom = c->add_component<Camera_Zoom_CS>();
        c->add_component<Camera_Zoom_Input_CS>();
        rotation = r->add_component<Camera_Rotation_CS>();
        r->add_component<Camera_Rotation_Input_CS>();
        pivot = p->add_component<Camera_Pivot_CS>();
        test::set_field(*pivot, "zoomScript", "\"Camera_Pivot/Camera_Rotation/Main_Camera\"");
    }

    // Plays one frame of 1/60 s with one physics step; `input` happens at its start.
    void frame(Input input = nullptr) {
        if (input)
            pending.push_back(std::move(input));
        headless.frames(1, kFrame);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i)
            frame();
    }

    // A held control: a listener that holds `finger`, as a press on its control leaves it.
    Touch_Event_Listener_CS* control_holding(int finger) {
        auto* listener =
            world.create_object("Held_Control")->add_component<Touch_Event_Listener_CS>();
        frame();  // it registers with the observer before its first frame
        listener->fingerID = finger;
        return listener;
    }

    eng::Vec3 rotation_target() const { return rotation->target_angles(); }
    eng::GameObject& pivot_object() const { return pivot->game_object(); }

private:
    std::vector<Input> pending;
};

// Touch helpers for frame().
inline CameraTest::Input down(int finger, eng::Vec2 at) {
    return [=](eng::InputState& in) { in.touch_down(finger, at); };
}
inline CameraTest::Input move(int finger, eng::Vec2 to) {
    return [=](eng::InputState& in) { in.touch_move(finger, to); };
}
inline CameraTest::Input up(int finger) {
    return [=](eng::InputState& in) { in.touch_up(finger); };
}
inline CameraTest::Input both(CameraTest::Input a, CameraTest::Input b) {
    return [=](eng::InputState& in) {
        a(in);
        b(in);
    };
}

}  // namespace camera
