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
#include "Scripts/Planet_Gravity_CS.h"
#include "Scripts/Planet_Manager_CS.h"
#include "engine/input/script.h"
#include "engine/input/sdl_input.h"
#include "engine/io/registry.h"
#include "engine/render/components.h"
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

namespace {

// The craft view on every stage, in landscape and portrait: the followed craft stays inside
// the picture, away from its edges, and the planet it is closest to shows in the picture too
// (once the view looked past it at a black sky with a small craft in it), or, where the two do
// not fit together, lies straight below the craft.
TEST(CameraPlay, TheCraftViewShowsTheCraftAndItsPlanetOnEveryStage) {
    const char* stages[] = {"blue_marble", "twin_worlds", "moon_harbor", "rock_belt"};
    struct Size {
        int width, height;
    } sizes[] = {{1280, 720}, {720, 1280}};
    for (const char* stage : stages) {
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::string(stage) + " at " + std::to_string(size.width) + "x" +
                         std::to_string(size.height));
            test::HeadlessEngine headless(3);
            eng::World& world = headless.world();
            world.input().screen_width = size.width;
            world.input().screen_height = size.height;
            headless.load(stage);
            eng::InputScript script;
            std::string error;
            ASSERT_TRUE(
                script.parse("20 tap Launch_Button\n60 tap Camera_Button\n", "follow", error));
            headless.play(script, 120);
            for (int sample = 0; sample < 8; ++sample) {
                SCOPED_TRACE("frame " + std::to_string(120 + sample * 60));
                const Camera_Pivot_CS* pivot = Camera_Pivot_CS::Instance.get();
                ASSERT_TRUE(pivot && pivot->Current_Type == 0) << "following the craft";
                const Debris_ID_CS* craft =
                    Debris_Manager_CS::Instance->Selected_Debris_ID_Script.get();
                const eng::Camera* camera = eng::Camera::main(world);
                ASSERT_TRUE(craft && craft->Body_Transform.get() && camera);
                const eng::Vec3 c = camera->game_object().position();
                const eng::Vec3 s =
                    camera->world_to_screen_point(craft->Body_Transform->position());
                const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
                EXPECT_TRUE(s.z > 0.0f && s.x > 0.1f * w && s.x < 0.9f * w && s.y > 0.1f * h &&
                            s.y < 0.9f * h)
                    << "the craft at " << s.x << ", " << s.y;
                // The planet's point nearest the middle of the picture, as seen from the camera.
                const eng::Vec3 centre = Planet_Manager_CS::Closest_Planet_Position;
                float radius = 0.0f, nearest = INFINITY;
                for (const Planet_Gravity_CS* planet : world.find_components<Planet_Gravity_CS>())
                    if (const float d = glm::distance(planet->game_object().position(), centre);
                        d < nearest) {
                        nearest = d;
                        radius = planet->Is_Midpoint ? 0.0f : planet->Radius;
                    }
                const eng::Vec3 toPlanet = centre - c;
                const float distance = glm::length(toPlanet);
                const eng::Vec3 f = camera->game_object().forward();
                const eng::Vec3 p = toPlanet / distance;
                const float alpha = std::asin(std::min(1.0f, radius / distance));
                const float off = std::acos(std::clamp(glm::dot(f, p), -1.0f, 1.0f));
                eng::Vec3 toward = p;
                if (off > alpha) {
                    const eng::Vec3 axis = glm::normalize(glm::cross(p, f));
                    toward = eng::angle_axis(alpha * 57.29578f, axis) * p;
                }
                const eng::Vec3 limb = camera->world_to_screen_point(c + toward * distance);
                const bool planetShown =
                    limb.z > 0.0f && limb.x >= 0.0f && limb.x <= w && limb.y >= 0.0f && limb.y <= h;
                // Far out (Blue Marble's craft climbs 120 above its planet, the camera 50 behind
                // it) the two do not fit together with the craft well inside the picture: then
                // the view has turned toward the planet, with the craft high in the picture and
                // the planet just below it, never looking past it.
                const bool turnedToIt = s.y > 0.5f * h + 0.25f * (0.5f * h) && limb.y < 0.0f &&
                                        std::abs(limb.x - 0.5f * w) < 0.1f * w;
                EXPECT_TRUE(planetShown || turnedToIt)
                    << "the planet is out of the picture (its nearest point at " << limb.x << ", "
                    << limb.y << ")";
                headless.frames(60);
            }
            // Back in the planet view, the camera looks at the pivot as the scene has it.
            General_Settings_CS::IsCameraButtonPressing = true;
            headless.frames(120);
            ASSERT_EQ(Camera_Pivot_CS::Instance->Current_Type, 1);
            const eng::Quat local = eng::Camera::main(world)->game_object().local_rotation();
            EXPECT_GT(std::abs(glm::dot(local, eng::euler_to_rotation(Vec3(0, -90, 0)))), 0.9999f);
        }
    }
}

}  // namespace
