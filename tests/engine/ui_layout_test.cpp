// UI layout: canvas scaling from the reference resolution, anchors, pivots, local scale,
// screen positions, and scene-file values of the UI's own field types.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/ui_fixture.h"

namespace {

using eng::Vec2;

class UiLayout : public uitest::UiWorld {
protected:
    Vec2 centre_of(const std::string& path) {
        eng::UiRect r;
        EXPECT_TRUE(widget<eng::RectTransform>(path).screen_rect(r)) << path;
        return r.center();
    }
    eng::UiRect rect_of(const std::string& path) {
        eng::UiRect r;
        EXPECT_TRUE(widget<eng::RectTransform>(path).screen_rect(r)) << path;
        return r;
    }
};

TEST_F(UiLayout, CanvasScalesFromTheReferenceAndMovesHitAreas) {
    struct Case {
        int w, h;
        float scale;  // pixels per canvas unit
    };
    const Case cases[] = {
        {1280, 720, 1.0f},
        {1920, 1080, 1.5f},
        // Half the reference would be 0.5: the scale stops at its floor, and the layout follows.
        {640, 360, eng::Canvas::kMinScaleFactor},
        // A wider screen blends the width and height ratios logarithmically (match 0.5).
        {2400, 1080, std::sqrt(2400.0f / 1280.0f * 1080.0f / 720.0f)},
    };
    load();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        world.input().screen_width = c.w;
        world.input().screen_height = c.h;
        EXPECT_NEAR(widget<eng::Canvas>("HUD").scale_factor(c.w, c.h), c.scale, 1e-4f);
        // The launch button sits 400 units left of the centre, 200 x 100 units.
        const Vec2 centre = centre_of("HUD/Launch_Button");
        EXPECT_NEAR(centre.x, c.w * 0.5f - 400.0f * c.scale, 1e-2f);
        EXPECT_NEAR(centre.y, c.h * 0.5f, 1e-2f);
        EXPECT_NEAR(rect_of("HUD/Launch_Button").size().x, 200.0f * c.scale, 1e-2f);
        // The title hangs from the top-left corner 20 units in.
        EXPECT_NEAR(rect_of("HUD/Title").min.x, 20.0f * c.scale, 1e-2f);
        EXPECT_NEAR(rect_of("HUD/Title").max.y, c.h - 20.0f * c.scale, 1e-2f);

        // A tap at the scaled place hits; at the reference place it does not (but for the 1:1
        // screen).
        recorder().calls.clear();
        tap(centre);
        EXPECT_EQ(recorder().count("launch"), 1);
        if (c.scale != 1.0f) {
            tap({240, 360});
            EXPECT_EQ(recorder().count("launch"), 1);
        }
    }
}

TEST_F(UiLayout, CanvasScaleStopsShrinkingAtItsFloor) {
    struct Case {
        int w, h;
        float match;  // matchWidthOrHeight
        float scale;
    };
    const float floor = eng::Canvas::kMinScaleFactor;
    const Case cases[] = {
        {960, 540, 0.5f, floor},  // exactly at the floor
        {1024, 576, 0.5f, 0.8f},  // above it: unchanged
        {800, 450, 0.5f, floor},
        {640, 360, 0.5f, floor},
        {1, 1, 0.5f, floor},
        // Portrait: the blend of a narrow width and a tall height stays above the floor; matched
        // to the width alone it would shrink to 0.47, matched to the height it grows.
        {600, 900, 0.5f, std::sqrt(600.0f / 1280.0f * 900.0f / 720.0f)},
        {600, 900, 0.0f, floor},
        {600, 900, 1.0f, 1.25f},
        // A narrow landscape strip: wide enough, too low.
        {1280, 300, 1.0f, floor},
    };
    load();
    eng::Canvas& hud = widget<eng::Canvas>("HUD");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " match " +
                     std::to_string(c.match));
        hud.matchWidthOrHeight = c.match;
        EXPECT_NEAR(hud.scale_factor(c.w, c.h), c.scale, 1e-4f);
        // The floor reaches the layout: the launch button keeps at least 3/4 of its size.
        world.input().screen_width = c.w;
        world.input().screen_height = c.h;
        EXPECT_NEAR(rect_of("HUD/Launch_Button").size().y, 100.0f * c.scale, 1e-2f);
    }
}

TEST_F(UiLayout, AnchorsPivotsAndLocalScale) {
    load(
        R"({"format": 1, "objects": [{"name": "C", "components": [{"type": "Canvas", "matchWidthOrHeight": 0}],
      "children": [
        {"name": "Bar", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0],
          "pivot": [0.5, 0], "anchoredPosition": [0, 10], "sizeDelta": [-40, 50]}],
         "children": [
           {"name": "Right", "components": [{"type": "RectTransform", "anchorMin": [1, 0.5], "anchorMax": [1, 0.5],
             "pivot": [1, 0.5], "sizeDelta": [100, 20]}]},
           {"name": "Plain", "children": [
             {"name": "Inner", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
               "sizeDelta": [0, 0]}]}]}
         ]},
        {"name": "Scaled", "scale": [0.5, 0.5, 1], "components": [{"type": "RectTransform",
          "anchoredPosition": [100, 0], "sizeDelta": [200, 100]}],
         "children": [{"name": "Child", "components": [{"type": "RectTransform", "anchoredPosition": [100, 0],
           "sizeDelta": [40, 40]}]}]}
      ]}]})");
    // A bar stretched along the bottom, 20 in from each side, 50 high, 10 up.
    const eng::UiRect bar = rect_of("C/Bar");
    EXPECT_NEAR(bar.min.x, 20, 1e-3);
    EXPECT_NEAR(bar.max.x, 1260, 1e-3);
    EXPECT_NEAR(bar.min.y, 10, 1e-3);
    EXPECT_NEAR(bar.max.y, 60, 1e-3);
    // Pinned to the bar's right end, vertically centred.
    const eng::UiRect right = rect_of("C/Bar/Right");
    EXPECT_NEAR(right.max.x, 1260, 1e-3);
    EXPECT_NEAR(right.min.x, 1160, 1e-3);
    EXPECT_NEAR(right.center().y, 35, 1e-3);
    // An object without a rect passes its parent's rect on.
    const eng::UiRect inner = rect_of("C/Bar/Plain/Inner");
    EXPECT_NEAR(inner.min.x, bar.min.x, 1e-3);
    EXPECT_NEAR(inner.max.y, bar.max.y, 1e-3);
    // Local scale shrinks the element and its children about its pivot.
    const eng::UiRect scaled = rect_of("C/Scaled");
    EXPECT_NEAR(scaled.center().x, 740, 1e-3);
    EXPECT_NEAR(scaled.size().x, 100, 1e-3);
    EXPECT_NEAR(scaled.size().y, 50, 1e-3);
    const eng::UiRect child = rect_of("C/Scaled/Child");
    EXPECT_NEAR(child.center().x, 790, 1e-3);
    EXPECT_NEAR(child.size().x, 20, 1e-3);
}

TEST_F(UiLayout, ScreenPositionAndScreenCentre) {
    load();
    world.input().screen_width = 1920;
    world.input().screen_height = 1080;
    // A marker placed on a screen point in pixels, whatever the canvas scale.
    eng::RectTransform& camera = widget<eng::RectTransform>("HUD/Camera_Button");
    camera.set_screen_position({100, 200});
    EXPECT_NEAR(centre_of("HUD/Camera_Button").x, 100, 1e-3);
    EXPECT_NEAR(centre_of("HUD/Camera_Button").y, 200, 1e-3);
    // Moving an object up by units of the canvas (a layout adjustment) moves it by scaled pixels.
    eng::RectTransform& title = widget<eng::RectTransform>("HUD/Title");
    const float before = rect_of("HUD/Title").max.y;
    title.anchoredPosition.y += 10.0f;
    EXPECT_NEAR(rect_of("HUD/Title").max.y - before, 15.0f, 1e-3);

    Vec2 c;
    ASSERT_TRUE(eng::ui_screen_center(world, "Launch_Button", c));
    EXPECT_NEAR(c.x, 960 - 600, 1e-3);
    EXPECT_NEAR(c.y, 540, 1e-3);
    EXPECT_FALSE(eng::ui_screen_center(world, "Recorder", c)) << "not on a canvas";
    EXPECT_FALSE(eng::ui_screen_center(world, "Nothing", c));
    world.find("HUD/Launch_Button")->set_active(false);
    EXPECT_FALSE(eng::ui_screen_center(world, "Launch_Button", c));
    world.find("HUD/Launch_Button")->set_active(true);
    widget<eng::Canvas>("HUD").set_enabled(false);
    EXPECT_FALSE(eng::ui_screen_center(world, "Launch_Button", c)) << "its canvas is hidden";
}

TEST_F(UiLayout, PortraitLayoutStandsInWhileTheScreenIsTallerThanWide) {
    // A panel made for the landscape reference, narrowed and made taller in portrait; a row
    // in it moved and widened; a corner label re-anchored; a plain element with no portrait
    // layout.
    load(
        R"({"format": 1, "objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "components": [{"type": "RectTransform", "sizeDelta": [900, 600],
          "portrait": {"sizeDelta": [560, 860]}}],
         "children": [
           {"name": "Row", "components": [{"type": "RectTransform", "anchoredPosition": [-205, 30],
             "sizeDelta": [340, 42], "portrait": {"anchoredPosition": [0, 92], "sizeDelta": [460, 42]}}]}]},
        {"name": "Corner", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
          "pivot": [1, 1], "anchoredPosition": [-32, -16], "sizeDelta": [200, 30],
          "portrait": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "anchoredPosition": [24, -16]}}]},
        {"name": "Plain", "components": [{"type": "RectTransform", "anchoredPosition": [0, -200],
          "sizeDelta": [100, 50]}]}
      ]}]})");
    struct Case {
        int w, h;
        bool portrait;
    };
    const Case cases[] = {
        {1280, 720, false}, {2532, 1170, false}, {1000, 1000, false},  // a square is landscape
        {720, 1280, true},  {1170, 2532, true},  {2048, 2732, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        world.input().screen_width = c.w;
        world.input().screen_height = c.h;
        const float s = widget<eng::Canvas>("C").scale_factor(c.w, c.h);
        const Vec2 middle(c.w * 0.5f, c.h * 0.5f);
        const eng::UiRect panel = rect_of("C/Panel");
        EXPECT_NEAR(panel.size().x, (c.portrait ? 560.0f : 900.0f) * s, 1e-2f);
        EXPECT_NEAR(panel.size().y, (c.portrait ? 860.0f : 600.0f) * s, 1e-2f);
        const eng::UiRect row = rect_of("C/Panel/Row");
        EXPECT_NEAR(row.center().x, middle.x + (c.portrait ? 0.0f : -205.0f) * s, 1e-2f);
        EXPECT_NEAR(row.center().y, middle.y + (c.portrait ? 92.0f : 30.0f) * s, 1e-2f);
        EXPECT_NEAR(row.size().x, (c.portrait ? 460.0f : 340.0f) * s, 1e-2f);
        const eng::UiRect corner = rect_of("C/Corner");
        if (c.portrait) {
            EXPECT_NEAR(corner.min.x, 24.0f * s, 1e-2f);
        } else {
            EXPECT_NEAR(corner.max.x, c.w - 32.0f * s, 1e-2f);
        }
        EXPECT_NEAR(corner.max.y, c.h - 16.0f * s, 1e-2f);
        EXPECT_NEAR(rect_of("C/Plain").center().y, middle.y - 200.0f * s, 1e-2f)
            << "no portrait: as is";
        // The whole panel is on the screen either way.
        EXPECT_GE(panel.min.x, 0.0f);
        EXPECT_LE(panel.max.x, static_cast<float>(c.w));
    }

    // What the game changes while it runs (a move up, a shorter height) moves the portrait
    // layout by as much.
    eng::RectTransform& row = widget<eng::RectTransform>("C/Panel/Row");
    row.anchoredPosition.y += 10.0f;
    row.sizeDelta.y -= 12.0f;
    world.input().screen_width = 720;
    world.input().screen_height = 1280;
    EXPECT_NEAR(rect_of("C/Panel/Row").center().y, 640.0f + 102.0f, 1e-2f);
    EXPECT_NEAR(rect_of("C/Panel/Row").size().y, 30.0f, 1e-2f);
    EXPECT_NEAR(rect_of("C/Panel/Row").size().x, 460.0f, 1e-2f);
    world.input().screen_width = 1280;
    world.input().screen_height = 720;
    EXPECT_NEAR(rect_of("C/Panel/Row").center().y, 360.0f + 40.0f, 1e-2f);
}

TEST_F(UiLayout, CanvasesDrawAndTakeTouchesBySortOrder) {
    // Two overlapping full-screen buttons on two canvases: the higher sort order is on top,
    // whatever the order in the file.
    const std::string scene = R"({"format": 1, "objects": [
      {"name": "Recorder", "components": [{"type": "UiRecorder"}]},
      {"name": "Top", "components": [{"type": "Canvas", "sortOrder": 5}], "children": [
        {"name": "B", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]}, {"type": "Image"},
          {"type": "Button", "onClick": [{"target": "Recorder", "component": "UiRecorder", "op": "Note", "arg": "top"}]}]}]},
      {"name": "Bottom", "components": [{"type": "Canvas", "sortOrder": 2}], "children": [
        {"name": "B", "components": [{"type": "RectTransform", "sizeDelta": [400, 400]}, {"type": "Image"},
          {"type": "Button", "onClick": [{"target": "Recorder", "component": "UiRecorder", "op": "Note", "arg": "bottom"}]}]}]}
    ]})";
    load(scene);
    EXPECT_EQ(ui.control_at({640, 360}), world.find("Top/B"));
    tap({640, 360});
    EXPECT_EQ(recorder().count("top"), 1);
    widget<eng::Canvas>("Top").set_enabled(false);
    tap({640, 360});
    EXPECT_EQ(recorder().count("bottom"), 1);
    EXPECT_EQ(ui.control_at({5, 5}), nullptr);
}

TEST_F(UiLayout, BadUiValuesInAScene) {
    struct Case {
        const char* component;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {R"({"type": "Text", "font": "comic"})",
         {"Text.font", "\"sans\" or \"japanese\"", "\"comic\""}},
        {R"({"type": "Text", "alignment": "Middle"})", {"Text.alignment", "MiddleCenter"}},
        {R"({"type": "Image", "sprite": "no_such_picture"})", {"Image.sprite", "no_such_picture"}},
        {R"({"type": "Image", "sprite": "../../etc/passwd"})",
         {"Image.sprite", "inside content/sprites"}},
        {R"({"type": "Image", "color": [1, 1, 1]})", {"Image.color", "4 numbers"}},
        {R"({"type": "RectTransform", "portrait": {"anchoredPositon": [0, 0]}})",
         {"RectTransform.portrait", "\"anchoredPositon\""}},
        {R"({"type": "RectTransform", "portrait": {"pivot": [1]}})",
         {"RectTransform.portrait", "pivot", "2 numbers"}},
        {R"({"type": "RectTransform", "portrait": [0, 0]})",
         {"RectTransform.portrait", "expected an object"}},
        {R"({"type": "Button", "onClick": [{"target": "X", "component": "Button", "op": "Nope"}]})",
         {"Button.onClick", "no operation 'Nope'"}},
    };
    for (const Case& c : cases) {
        const std::string error = load_error(std::string(R"({"format": 1, "objects": [{"name": "C",
            "components": [{"type": "Canvas"}], "children": [{"name": "W", "components": [)") +
                                             c.component + "]}]}]}");
        for (const std::string& m : c.mentions)
            EXPECT_NE(error.find(m), std::string::npos) << error << "\nshould mention " << m;
    }
}

}  // namespace
