// The UI keeps what it read of each canvas's objects from frame to frame. Whatever changes
// between two frames, what it then draws and where touches land must be what a UI system that
// never saw the earlier frames finds.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/ui_fixture.h"

namespace {

using eng::GameObject;
using eng::Vec2;

// What a UI system shows: every drawn graphic (bottom first) with its rect and colour, and the
// control a finger would hold at each point of a 20-pixel grid over the screen.
struct Seen {
    std::vector<std::string> drawn;
    std::vector<std::string> hits;
    // Compares both lists element by element, order included, so two graphics drawn in swapped
    // order count as a difference even when their rects and colours match.
    bool operator==(const Seen&) const = default;
};

Seen look(eng::UiSystem& ui) {
    Seen s;
    char line[256];
    // Each entry joins path, rect and colour, rounded to two decimals, so smaller float
    // differences between two collections do not count.
    for (const auto& d : ui.drawn_graphics()) {
        const eng::Vec4 c = d.graphic->drawn_color();
        std::snprintf(line, sizeof line, "%s [%.2f %.2f %.2f %.2f] (%.2f %.2f %.2f %.2f)",
                      d.graphic->game_object().path().c_str(), d.rect.min.x, d.rect.min.y,
                      d.rect.max.x, d.rect.max.y, c.x, c.y, c.z, c.w);
        s.drawn.emplace_back(line);
    }
    // The points are the centres of 20-pixel cells, row by row from y = 10: 36 rows of 64 points,
    // 2304 entries. An entry's index is row * 64 + column, so entry 65 is the point (30, 30).
    for (float y = 10.0f; y < 720.0f; y += 20.0f)
        for (float x = 10.0f; x < 1280.0f; x += 20.0f) {
            GameObject* o = ui.control_at(Vec2(x, y));
            s.hits.push_back(o ? o->path() : "-");
        }
    return s;
}

// Runs a change once, from inside a frame's update: what it destroys is freed at that frame's
// end, before the UI next looks.
class InFrame : public eng::Component {
public:
    std::function<void()> change;
    void update() override {
        // The change is taken out before it is called, so it runs once. A moved-from std::function
        // has no specified content, hence the explicit null on the next line, and it comes before
        // the call so that a change may set another.
        if (auto f = std::move(change)) {
            change = nullptr;
            f();
        }
    }
};

class UiCollection : public uitest::UiWorld {
public:
    // The HUD scene and an overlay, after a few frames.
    void build() {
        // The test calls this once per case, so whatever the last case did to the scene is dropped
        // first.
        world.clear();
        load();
        // A second root canvas above the HUD with one badge in the lower middle.
        GameObject* overlay = world.create_object("Overlay");
        overlay->add_component<eng::Canvas>()->sortOrder = 2;
        GameObject* badge = world.create_object("Badge", overlay);
        auto* rect = badge->add_component<eng::RectTransform>();
        rect->anchoredPosition = Vec2(0.0f, -150.0f);
        rect->sizeDelta = Vec2(120.0f, 60.0f);
        badge->add_component<eng::Image>()->color = eng::Vec4(0.8f, 0.1f, 0.1f, 1.0f);
        // Makes the badge something a finger can hold, so that it shows in the hits as well as
        // among the drawn graphics.
        badge->add_component<eng::PointerEvents>();
        for (int i = 0; i < 3; ++i)
            step();
    }

    GameObject& object(const std::string& path) {
        GameObject* o = world.find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }

    // What a UI system made now finds, given the same canvases in the same order.
    Seen look_afresh() {
        // A copy, so that handing the canvases to another system and back below does not disturb
        // the list being walked.
        const std::vector<eng::Canvas*> canvases = ui.canvases();
        Seen seen;
        {
            // Making this system also makes it the world's UiSystem service. It lives only in this
            // block, and the canvases go back to ui before it ends, so none is left with a system
            // that is gone.
            eng::UiSystem fresh(world);
            for (eng::Canvas* c : canvases)
                fresh.add_canvas(*c);
            seen = look(fresh);
            for (eng::Canvas* c : canvases)
                ui.add_canvas(*c);
        }
        // Comes after the block, since the service is withdrawn when a UI system is destroyed.
        // Without it the world would be left without ui as its service for the following frames.
        world.provide<eng::UiSystem>(&ui);
        return seen;
    }
};

// Each case lets ui read the untouched scene, makes one change, runs a frame and compares what ui
// shows with what a new system finds. A case belongs here when ui could go on using something it
// read before the change.
TEST_F(UiCollection, ChangesBetweenFramesShowAsAFreshCollectionFindsThem) {
    using T = UiCollection;
    struct Case {
        const char* name;
        // Runs between frames. A change that needs ui to see a state in between calls step()
        // itself, and one that must happen during a frame goes through InFrame.
        std::function<void(T&)> change;
    };
    const Case cases[] = {
        {"a new object with an image and a button",
         [](T& t) {
             GameObject* o = t.world.create_object("Extra", &t.object("HUD"));
             auto* rect = o->add_component<eng::RectTransform>();
             rect->anchoredPosition = Vec2(0.0f, -100.0f);
             rect->sizeDelta = Vec2(300.0f, 80.0f);
             o->add_component<eng::Image>();
             o->add_component<eng::Button>();
         }},
        {"a control added to a drawn text",
         [](T& t) {
             t.object("HUD/Title").add_component<eng::PointerEvents>();
             // The control alone gives a finger nothing to land on, so the text has to take
             // touches as well.
             t.widget<eng::Text>("HUD/Title").raycastTarget = true;
         }},
        {"an image destroyed",
         [](T& t) { t.world.destroy(&t.widget<eng::Image>("HUD/Launch_Button")); }},
        {"an object destroyed", [](T& t) { t.world.destroy(&t.object("HUD/Camera_Button")); }},
        {"an image disabled",
         [](T& t) { t.widget<eng::Image>("HUD/Camera_Button").set_enabled(false); }},
        {"an image disabled, and enabled again a frame later",
         [](T& t) {
             t.widget<eng::Image>("HUD/Camera_Button").set_enabled(false);
             t.step();
             t.widget<eng::Image>("HUD/Camera_Button").set_enabled(true);
             // The new colour makes the end state differ from the start. Without it the image
             // would look as it did before and the check that the change shows would fail.
             t.widget<eng::Image>("HUD/Camera_Button").color = eng::Vec4(0.1f, 0.9f, 0.1f, 1.0f);
         }},
        {"an object deactivated", [](T& t) { t.object("HUD/Launch_Button").set_active(false); }},
        {"an object deactivated, and activated again a frame later",
         [](T& t) {
             t.object("HUD/Launch_Button").set_active(false);
             t.step();
             // Moved while inactive, so a rect kept from before the deactivation would be wrong
             // once the button is back.
             t.widget<eng::RectTransform>("HUD/Launch_Button").anchoredPosition.y = 100.0f;
             t.object("HUD/Launch_Button").set_active(true);
         }},
        {"pointer events switched off",
         [](T& t) { t.widget<eng::PointerEvents>("HUD/Camera_Button").set_enabled(false); }},
        {"a button made not interactable",
         [](T& t) { t.widget<eng::Button>("HUD/Launch_Button").interactable = false; }},
        {"a nested canvas added, then disabled",
         [](T& t) {
             auto* canvas = t.object("HUD/Rendering").add_component<eng::Canvas>();
             // Lets ui take in Rendering as a canvas of its own before that canvas is switched
             // off.
             t.step();
             canvas->set_enabled(false);
         }},
        {"an object moved under another parent",
         [](T& t) { t.object("HUD/Title").set_parent(&t.object("HUD/Launch_Button"), false); }},
        {"an object moved to another canvas",
         [](T& t) { t.object("HUD/Launch_Button").set_parent(&t.object("Overlay"), false); }},
        {"the children reordered",
         [](T& t) {
             GameObject& launch = t.object("HUD/Launch_Button");
             // Detaching and attaching again puts the button last among the HUD's children, so the
             // objects stay the same and only their order changes.
             launch.set_parent(nullptr, false);
             launch.set_parent(&t.object("HUD"), false);
         }},
        {"an image replaced by a text a frame later",
         [](T& t) {
             t.world.destroy(&t.widget<eng::Image>("HUD/Camera_Button"));
             t.step();
             t.object("HUD/Camera_Button").add_component<eng::Text>()->text = "Camera";
         }},
        {"an image swapped for a text inside one frame",
         [](T& t) {
             t.object("Recorder").add_component<InFrame>()->change = [&t] {
                 t.world.destroy(&t.widget<eng::Image>("HUD/Camera_Button"));
                 // The text arrives in the same frame as the image goes, so ui never sees the
                 // object without a graphic, and a count of its components would show no change.
                 t.object("HUD/Camera_Button").add_component<eng::Text>()->text = "Camera";
             };
             t.step();
         }},
        {"a child swapped for another inside one frame",
         [](T& t) {
             t.object("Recorder").add_component<InFrame>()->change = [&t] {
                 t.world.destroy(&t.object("Overlay/Badge"));
                 // Overlay has one child before and after the frame, so only the child's identity
                 // tells the swap. The new one has no pointer events, so the hits change too.
                 GameObject* o = t.world.create_object("Badge2", &t.object("Overlay"));
                 o->add_component<eng::RectTransform>()->sizeDelta = Vec2(40.0f, 40.0f);
                 o->add_component<eng::Image>();
             };
             t.step();
         }},
        {"a rect moved",
         [](T& t) { t.widget<eng::RectTransform>("HUD/Boost_Slider").anchoredPosition.y = 0.0f; }},
        {"a slider's value set",
         [](T& t) { t.widget<eng::Slider>("HUD/Boost_Slider").set_value(0.9f); }},
        {"a canvas disabled", [](T& t) { t.widget<eng::Canvas>("Overlay").set_enabled(false); }},
        {"a canvas sorted below another",
         [](T& t) {
             // Centres the badge 400 left of the middle, at (240, 360), over the launch button, so
             // the new order decides which of the two a finger finds there.
             t.widget<eng::RectTransform>("Overlay/Badge").anchoredPosition = Vec2(-400.0f, 0.0f);
             t.widget<eng::Canvas>("Overlay").sortOrder = 0;
         }},
        {"a root canvas nested into another",
         [](T& t) { t.object("Overlay").set_parent(&t.object("HUD"), false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        // Also makes ui collect the scene just before the change, so there is something kept that
        // could be out of date.
        const Seen before = look(ui);
        c.change(*this);
        step();
        const Seen kept = look(ui);
        // Guards against a case that changes nothing visible, which would pass the comparisons
        // below without testing anything.
        EXPECT_NE(kept, before) << "the change shows";
        // Read after kept, because this takes the canvases away from ui for a while and gives them
        // back.
        const Seen fresh = look_afresh();
        EXPECT_EQ(kept.drawn, fresh.drawn);
        EXPECT_EQ(kept.hits, fresh.hits);
        // And the next frame, with nothing changed, still shows the same.
        step();
        // Also shows that ui works on after its canvases went to the other system and came back.
        EXPECT_EQ(look(ui), kept);
    }
}

}  // namespace
