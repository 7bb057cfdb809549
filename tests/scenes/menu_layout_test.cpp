// The stage menu at every window shape a player may have, portrait 9:16 to ultra-wide 21:9:
// every stage's models show whole between the previous and next buttons (at 720x1280 the
// stage was once cut off under the "<" button), and the menu's own texts and buttons stay on
// the screen without covering one another.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Scripts/General_Settings_CS.h"
#include "engine/render/components.h"
#include "engine/ui/widgets.h"
#include "tests/support/headless_engine.h"
#include "tests/support/ui_shown.h"

namespace {

// A screen size in pixels; width less than height means held upright.
struct Size {
    int width, height;
};
// With a phone's (390x844 at 3 pixels a point) and a tablet's (1024x1366 at 2) screens held
// either way.
const Size kSizes[] = {{720, 1280},  {1080, 1920}, {600, 900},  {960, 1280},  {1536, 2048},
                       {1170, 2532}, {2048, 2732}, {1280, 720}, {1920, 1080}, {2048, 1536},
                       {2520, 1080}, {2532, 1170}, {3440, 1440}};
// The position here is also the value put in Current_Selected_Scene_Index, so the order must
// follow the menu's own. The names are looked up as children of "Stages".
const char* const kStages[] = {"Blue_Marble_Stage", "Twin_Worlds_Stage", "Moon_Harbor_Stage",
                               "Rock_Belt_Stage"};

std::string at(const Size& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// A missing object or a refused rectangle is recorded as a failure without stopping the test, and
// the default rectangle comes back. The object at path must carry a RectTransform.
eng::UiRect rect_of(eng::World& world, const std::string& path) {
    eng::UiRect r;
    const eng::GameObject* o = world.find(path);
    EXPECT_TRUE(o && o->get_component<eng::RectTransform>()->screen_rect(r)) << path;
    return r;
}

TEST(MenuLayout, EveryStageShowsWholeBetweenTheButtonsAtEveryAspect) {
    for (int stage = 0; stage < 4; ++stage) {
        for (const Size& size : kSizes) {
            SCOPED_TRACE(std::string(kStages[stage]) + " at " + at(size));
            // A new engine for each pair of stage and size, so no pass starts from the menu state
            // of the one before.
            test::HeadlessEngine headless;
            // Set before the load, as is the screen size, so the menu's first frame already has
            // both.
            General_Settings_CS::Current_Selected_Scene_Index = stage;
            eng::World& world = headless.world();
            world.input().screen_width = size.width;
            world.input().screen_height = size.height;
            headless.load("menu");
            headless.frames(90);  // the glide to the stage is over
            const eng::Camera* camera = eng::Camera::main(world);
            ASSERT_NE(camera, nullptr);
            const float left = rect_of(world, "Menu_UI/Stage_Prev_Button").max.x;
            const float right = rect_of(world, "Menu_UI/Stage_Next_Button").min.x;
            // Pixels from the screen centre per unit of sideways offset over depth. With 1280
            // pixels of height and a 60 degree view, say, it is 640 / tan(30°), about 1109.
            const float pixelsPerTangent =
                size.height * 0.5f / std::tan(camera->fieldOfView * 0.5f * 0.017453292f);
            // Four moments over six seconds: the moons and the belt move.
            for (int sample = 0; sample < 4; ++sample) {
                const eng::GameObject* root = world.find("Stages/" + std::string(kStages[stage]));
                ASSERT_NE(root, nullptr);
                // Depth-first walk without recursion. Children are pushed before the mesh check,
                // so a parent with no mesh of its own still has its descendants measured.
                std::vector<const eng::GameObject*> stack{root};
                int drawn = 0;
                while (!stack.empty()) {
                    const eng::GameObject* o = stack.back();
                    stack.pop_back();
                    for (const eng::GameObject* c : o->children())
                        stack.push_back(c);
                    const auto* mesh = o->get_component<eng::MeshRenderer>();
                    if (!mesh || !o->active_in_hierarchy())
                        continue;
                    ++drawn;
                    const eng::Vec3 s = o->lossy_scale() * mesh->meshScale;
                    // Each model counts as a ball as wide as its longest axis: a scale of (2, 1,
                    // 1) gives radius 1.
                    const float radius = 0.5f * std::max({s.x, s.y, s.z});
                    const eng::Vec3 p = camera->world_to_screen_point(o->position());
                    // The whole ball must lie beyond the camera, which also keeps the division by
                    // depth below positive.
                    ASSERT_GT(p.z, radius) << o->path() << " is not in front of the camera";
                    // Radius 1 at depth 10 with 1109 pixels per tangent covers about 111 pixels.
                    const float r = radius / p.z * pixelsPerTangent;
                    EXPECT_GE(p.x - r, left) << o->path() << " is under the < button";
                    EXPECT_LE(p.x + r, right) << o->path() << " is under the > button";
                    EXPECT_TRUE(p.y - r >= 0.0f && p.y + r <= size.height)
                        << o->path() << " leaves the screen";
                }
                // Without this, a stage that draws nothing would pass every check above.
                EXPECT_GT(drawn, 0);
                headless.frames(90);
            }
        }
    }
}

TEST(MenuLayout, TheMenuTextsAndButtonsNeitherLeaveTheScreenNorOverlap) {
    test::HeadlessEngine headless;
    eng::World& world = headless.world();
    headless.load("menu");
    headless.frames(2);
    eng::GameObject* ui = world.find("Menu_UI");
    ASSERT_NE(ui, nullptr);
    for (const Size& size : kSizes) {
        SCOPED_TRACE(at(size));
        world.input().screen_width = size.width;
        world.input().screen_height = size.height;
        // No frame is played after the size changes, so the check depends on these rectangles
        // following the input size at once.
        const std::vector<test::ShownElement> shown = test::shown_children(*ui);
        ASSERT_GE(shown.size(), 5u);
        for (size_t i = 0; i < shown.size(); ++i) {
            const eng::UiRect& a = shown[i].rect;
            EXPECT_TRUE(a.min.x >= 0.0f && a.min.y >= 0.0f && a.max.x <= size.width &&
                        a.max.y <= size.height)
                << shown[i].name << " leaves the screen";
            // Starting after i compares each pair once and no element with itself.
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const eng::UiRect& b = shown[j].rect;
                // Negative when the two are apart. Spans 0 to 100 and 90 to 200 give 100 - 90 =
                // 10.
                const float w = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
                const float h = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
                // Both must exceed half a pixel, so elements that share an edge, or line up on one
                // axis only, pass.
                EXPECT_FALSE(w > 0.5f && h > 0.5f)
                    << shown[i].name << " overlaps " << shown[j].name;
            }
        }
    }
}

}  // namespace
