// Blue Marble played with the camera by injected touches: a pinch brings the planet view
// nearer, the camera button follows the selected craft, a drag turns the view the way the
// finger went. What the state dump shows is what a player saw.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "Scripts/Camera_Scripts/Camera_Pivot_CS.h"
#include "Scripts/Camera_Scripts/Camera_Rotation_CS.h"
#include "Scripts/Camera_Scripts/Camera_Zoom_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Debris_Manager_CS.h"
#include "Scripts/General_Settings_CS.h"
#include "engine/input/script.h"
#include "engine/input/sdl_input.h"
#include "engine/io/registry.h"
#include "engine/runtime/dump.h"
#include "tests/support/headless_engine.h"

namespace {

using eng::Vec3;

Vec3 vec(const eng::Json& v) {
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

const eng::Json& object(const eng::Json& dump, const std::string& path) {
    for (const eng::Json& o : dump["objects"])
        if (o["path"] == path)
            return o;
    ADD_FAILURE() << "no object " << path << " in the dump";
    static const eng::Json none = eng::Json::object();
    return none;
}

// The rotation object's local angles (yaw y, pitch z) as the dump's world angles give them.
Vec3 local_angles(const eng::Json& dump) {
    const eng::Quat pivot = eng::euler_to_rotation(vec(object(dump, "Camera_Pivot")["euler"]));
    const eng::Quat turn =
        eng::euler_to_rotation(vec(object(dump, "Camera_Pivot/Camera_Rotation")["euler"]));
    return eng::rotation_to_euler(glm::inverse(pivot) * turn);
}

float camera_distance(const eng::Json& dump) {
    return glm::distance(vec(object(dump, "Camera_Pivot/Camera_Rotation/Main_Camera")["position"]),
                         vec(object(dump, "Camera_Pivot")["position"]));
}

TEST(CameraPlay, PinchButtonAndDragLeaveTheViewWhereThePlayerPutIt) {
    test::HeadlessEngine headless;
    headless.load("blue_marble");
    eng::World& world = headless.world();
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(script.load(test::content_root() + "/scripts/camera_tour.txt", error)) << error;

    headless.play(script, 100);
    const eng::Json opening = eng::make_dump(world);
    EXPECT_NEAR(camera_distance(opening), 70.0f, 0.5f)
        << "planet view: 2 x 20 + 30 from the planet";
    const Vec3 startAngles = local_angles(opening);

    headless.play(script, 30);  // the pinch
    const eng::Json pinched = eng::make_dump(world);
    EXPECT_LT(camera_distance(pinched), 50.0f) << "the spreading fingers brought the camera nearer";
    EXPECT_GE(camera_distance(pinched), 45.0f - 0.01f) << "no nearer than 2 x 20 + 5";

    headless.play(script, 110);  // the camera button, then the drag
    ASSERT_EQ(headless.runner().frame(), 240);
    const eng::Json end = headless.engine().dump();

    ASSERT_NE(Camera_Pivot_CS::Instance.get(), nullptr);
    EXPECT_EQ(Camera_Pivot_CS::Instance->Current_Type, 0) << "body view";
    const Debris_ID_CS* selected = Debris_Manager_CS::Instance->Selected_Debris_ID_Script.get();
    ASSERT_NE(selected, nullptr) << "a craft is selected";
    EXPECT_EQ(selected, Debris_Manager_CS::Instance->satellites().back().get())
        << "the last launched";
    // Launched crafts share their path, so the craft's place is read from the craft itself.
    EXPECT_EQ(vec(object(end, "Camera_Pivot")["position"]), selected->Body_Transform->position())
        << "the pivot sits on the selected craft";

    const Vec3 endAngles = local_angles(end);
    EXPECT_NEAR(eng::delta_angle(startAngles.y, endAngles.y), 112.5f, 0.1f)
        << "a drag to the right turned the yaw up";
    EXPECT_NEAR(eng::delta_angle(startAngles.z, endAngles.z), -14.0625f, 0.1f)
        << "a drag upward tilted the pitch down";

    const std::string planet = end["texts"].value("HUD/Planet_Name_Text", "");
    headless.play(script, 20);  // the next planet, then the speed switch
    const eng::Json texts = headless.engine().dump()["texts"];
    EXPECT_NE(texts.value("HUD/Planet_Name_Text", ""), planet) << "the next planet is named";
    EXPECT_EQ(texts.value("HUD/Time_Scale_Button/Time_Scale_Text", ""), "Time x 0.75");
    EXPECT_FLOAT_EQ(world.time().time_scale(), 0.75f);
}

// The desktop: the same stage driven by SDL's own mouse events, as a window delivers them.
// The left button held and moved is the free finger that turns the view; the wheel pinches.
TEST(CameraPlay, TheMouseTurnsTheViewAndTheWheelZooms) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    test::HeadlessEngine headless;
    headless.load("blue_marble");
    eng::World& world = headless.world();
    world.time().set_fixed_step(1.0f / 60.0f);
    eng::SdlInput input;
    headless.runner().set_input_source([&input](eng::World& w) { input.pump(w); });
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    auto button = [&push](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        push(e);
    };
    auto motion = [&push](int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    };
    auto wheel = [&push](int steps) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = steps;
        e.wheel.preciseY = static_cast<float>(steps);
        push(e);
    };

    headless.frames(60);
    auto* rotation =
        world.find("Camera_Pivot/Camera_Rotation")->get_component<Camera_Rotation_CS>();
    auto* zoom =
        world.find("Camera_Pivot/Camera_Rotation/Main_Camera")->get_component<Camera_Zoom_CS>();
    const eng::Vec3 start = rotation->target_angles();
    motion(300, 360);
    button(SDL_MOUSEBUTTONDOWN, 300, 360);
    headless.frames(1);
    for (int i = 1; i <= 10; ++i) {
        motion(300 + 32 * i, 360 - 4 * i);  // right, and up the screen (window y runs down)
        headless.frames(1);
    }
    button(SDL_MOUSEBUTTONUP, 620, 320);
    headless.frames(5);
    EXPECT_NEAR(rotation->target_angles().y - start.y, 112.5f, 0.1f) << "dragged right";
    EXPECT_NEAR(rotation->target_angles().z - start.z, -14.0625f, 0.1f) << "dragged up";

    headless.frames(30);
    const float planetView = zoom->target_distance();
    wheel(1);  // away from the player: the pinch spreads, the camera comes nearer
    headless.frames(5);
    const float nearer = zoom->target_distance();
    EXPECT_LT(nearer, planetView);
    wheel(-1);
    headless.frames(5);
    EXPECT_GT(zoom->target_distance(), nearer) << "toward the player: farther";
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
