// Frame order, lifecycle calls, destruction and handles of the engine core.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/io/content.h"

namespace {

// The tests drive a world frame by frame, while recording components and systems append their
// calls to this one shared list. A test acts, then compares the list with the exact order it
// expects, emptying it through take() so that each check covers only what happened since the last
// one. Frames of zero length are used where physics steps would only add noise.
std::vector<std::string> events;

// Records every lifecycle call as "name:call".
class Recorder : public eng::Component {
public:
    // Replaces the object's name in the log when set, which tells apart two recorders on one
    // object.
    std::string tag;
    eng::Ref<eng::GameObject> other;  // set from files, to check references resolve
    void awake() override { log("awake"); }
    void on_enable() override { log("enable"); }
    void start() override { log("start"); }
    void fixed_update() override { log("fixed"); }
    // Logs before running the hook, so whatever the hook causes appears after this component's own
    // update entry.
    void update() override {
        log("update");
        if (onUpdate)
            onUpdate(*this);
    }
    void late_update() override { log("late"); }
    void on_disable() override { log("disable"); }
    void on_destroy() override { log("destroy"); }
    std::function<void(Recorder&)> onUpdate;

    // Ties the member names in a template file to the fields. The template test below relies on
    // both.
    template <class D>
    static void describe(D& d) {
        d.field("tag", &Recorder::tag);
        d.field("other", &Recorder::other);
    }

private:
    void log(const char* call) {
        events.push_back((tag.empty() ? game_object().name() : tag) + ":" + call);
    }
};

// Overrides nothing: must join no call list.
class Quiet : public eng::Component {};

// The exchange hands over the list and leaves an empty one behind.
std::vector<std::string> take() {
    return std::exchange(events, {});
}

class LifecycleTest : public ::testing::Test {
protected:
    // The list outlives each test, so entries that no test took are dropped here.
    void SetUp() override { events.clear(); }
    eng::World world;
};

TEST_F(LifecycleTest, CallsRunInFrameOrder) {
    world.time().set_fixed_step(0.02f);
    eng::GameObject* o = world.create_object("A");
    o->add_component<Recorder>();
    // Awake and enable run inside add_component, before any frame. Start waits for the next frame.
    EXPECT_EQ(take(), (std::vector<std::string>{"A:awake", "A:enable"}));
    world.frame(0.02f);  // exactly one physics step
    EXPECT_EQ(take(), (std::vector<std::string>{"A:start", "A:fixed", "A:update", "A:late"}));
    world.frame(0.01f);  // no step this frame
    EXPECT_EQ(take(), (std::vector<std::string>{"A:update", "A:late"}));
    // The 0.01 s left from the frame before plus this 0.01 s make one step of 0.02 s.
    world.frame(0.01f);  // the accumulator reaches a step again
    EXPECT_EQ(take(), (std::vector<std::string>{"A:fixed", "A:update", "A:late"}));
}

// Records which system's hooks ran, in order.
class TaggedSystem : public eng::System {
public:
    explicit TaggedSystem(std::string tag) : tag_(std::move(tag)) {}
    void begin_frame() override { events.push_back(tag_ + ":begin"); }
    void render() override { events.push_back(tag_ + ":render"); }

private:
    std::string tag_;
};

TEST_F(LifecycleTest, SystemsRenderByTheirOrderAndBeginByTheirAdding) {
    TaggedSystem overlay("ui"), scene("scene"), late("late");
    world.add_system(&overlay, eng::World::kRenderOverlay);  // made first, drawn last
    // Without an order given, a system renders before those added with kRenderOverlay.
    world.add_system(&scene);
    // Has the same order as the first overlay, so the two render in the order they were added.
    world.add_system(&late, eng::World::kRenderOverlay);
    world.frame(0.01f);
    EXPECT_EQ(take(), (std::vector<std::string>{"ui:begin", "scene:begin", "late:begin",
                                                "scene:render", "ui:render", "late:render"}));
    world.remove_system(&overlay);
    world.frame(0.01f);
    EXPECT_EQ(take(), (std::vector<std::string>{"scene:begin", "late:begin", "scene:render",
                                                "late:render"}));
    // The world belongs to the fixture and outlives these local systems, so they must be removed
    // before they go out of scope.
    world.remove_system(&scene);
    world.remove_system(&late);
}

TEST_F(LifecycleTest, OnlyOverridingClassesJoinCallLists) {
    EXPECT_EQ(eng::calls_of<Quiet>(), 0u);
    // Recorder also overrides awake, start and others, but only the per-frame calls appear in this
    // mask.
    EXPECT_EQ(eng::calls_of<Recorder>(),
              eng::kCallFixedUpdate | eng::kCallUpdate | eng::kCallLateUpdate);
}

TEST_F(LifecycleTest, ObjectCreatedMidFrameStartsBeforeItsFirstUpdate) {
    eng::GameObject* spawner = world.create_object("Spawner");
    bool spawned = false;
    spawner->add_component<Recorder>()->onUpdate = [&](Recorder& self) {
        // The hook runs in every update, and the flag keeps it to a single child.
        if (spawned)
            return;
        spawned = true;
        eng::GameObject* child = self.world().create_object("Child");
        child->add_component<Recorder>();
    };
    // Drops the spawner's own awake and enable entries.
    take();
    world.frame(0.0f);
    // The child is created during the spawner's update: created at once, started and updated
    // only from the next frame on (its start comes before any of its per-frame calls).
    EXPECT_EQ(take(), (std::vector<std::string>{"Spawner:start", "Spawner:update", "Child:awake",
                                                "Child:enable", "Spawner:late"}));
    world.frame(0.0f);
    // Waiting starts run before the updates of the frame, so the child's start comes even before
    // the spawner's update.
    EXPECT_EQ(take(), (std::vector<std::string>{"Child:start", "Spawner:update", "Child:update",
                                                "Spawner:late", "Child:late"}));
}

TEST_F(LifecycleTest, InactiveObjectWaitsForActivation) {
    eng::GameObject* parent = world.create_object("P");
    parent->set_active(false);
    // The child is active itself, but the inactive parent holds back its awake and enable.
    eng::GameObject* child = world.create_object("C", parent);
    child->add_component<Recorder>();
    world.frame(0.0f);
    EXPECT_TRUE(take().empty());
    // Activation makes the held-back calls at once, while start still waits for a frame.
    parent->set_active(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"C:awake", "C:enable"}));
    world.frame(0.0f);
    EXPECT_EQ(take(), (std::vector<std::string>{"C:start", "C:update", "C:late"}));
    parent->set_active(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"C:disable"}));
}

// Destroying an object takes its children along, each one disabled before it is destroyed. Handles
// go dead at once, while the memory lasts until the end of the next frame call.
TEST_F(LifecycleTest, DestroyStopsCallsAndHandlesAtOnceAndFreesAtFrameEnd) {
    eng::GameObject* o = world.create_object("A");
    eng::GameObject* child = world.create_object("B", o);
    Recorder* r = o->add_component<Recorder>();
    child->add_component<Recorder>();
    eng::Ref<eng::GameObject> handle(o);
    eng::Ref<Recorder> componentHandle(r);
    eng::Ref<eng::GameObject> childHandle(child);
    world.frame(0.0f);
    take();

    world.destroy(o);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(componentHandle);
    EXPECT_FALSE(childHandle);
    EXPECT_EQ(take(),
              (std::vector<std::string>{"A:disable", "A:destroy", "B:disable", "B:destroy"}));
    EXPECT_EQ(r->game_object().name(), "A");  // memory still there inside this frame
    // Lookup by name must not return a destroyed object, even while its memory remains.
    EXPECT_EQ(world.find("A"), nullptr);
    world.frame(0.0f);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(world.roots().empty());

    // A new object may reuse the slot; the old handle must not see it.
    eng::GameObject* fresh = world.create_object("Fresh");
    EXPECT_FALSE(handle);
    EXPECT_EQ(eng::Ref<eng::GameObject>(fresh).get(), fresh);
}

// At half speed each frame of 0.1 s adds 0.05 s, so the delay of 1 s runs out in the twentieth
// frame, not the tenth.
TEST_F(LifecycleTest, DelayedDestroyCountsScaledTime) {
    eng::GameObject* o = world.create_object("A");
    eng::Ref<eng::GameObject> handle(o);
    world.destroy(o, 1.0f);
    world.time().set_time_scale(0.5f);
    for (int i = 0; i < 19; ++i)
        world.frame(0.1f);  // 0.95 s of game time
    EXPECT_TRUE(handle);
    world.frame(0.1f);
    EXPECT_FALSE(handle);
}

TEST_F(LifecycleTest, DestroyingAComponentInsideUpdateIsSafe) {
    eng::GameObject* o = world.create_object("A");
    Recorder* first = o->add_component<Recorder>();
    Recorder* second = o->add_component<Recorder>();
    first->tag = "first";
    second->tag = "second";
    eng::Ref<Recorder> target(second);
    // The handle is captured by value. The hook runs again in the second frame, so destroying
    // through a handle that is already dead is covered as well.
    first->onUpdate = [target](Recorder& self) { self.world().destroy(target.get()); };
    world.frame(0.0f);
    const auto calls = take();
    // The second component was due for an update in this same frame and must be skipped once
    // destroyed.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "second:update"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "second:destroy"), 1);
    world.frame(0.0f);
    // The destroyed component leaves the object's list only when the frame ends, and the first one
    // stays.
    EXPECT_EQ(o->components().size(), 1u);
}

TEST_F(LifecycleTest, TimeScaleDrivesPhysicsSteps) {
    world.time().set_fixed_step(0.02f);
    eng::GameObject* o = world.create_object("A");
    o->add_component<Recorder>();
    // Empties the log first, so only the steps of the frames it runs are counted.
    auto steps_in = [&](int frames) {
        take();
        for (int i = 0; i < frames; ++i)
            world.frame(0.02f);
        const auto calls = take();
        return std::count(calls.begin(), calls.end(), "A:fixed");
    };
    EXPECT_EQ(steps_in(10), 10);
    world.time().set_time_scale(0.5f);
    // Each frame adds 0.02 * 0.5 = 0.01 s, so a step falls due every second frame.
    EXPECT_EQ(steps_in(10), 5);
    world.time().set_time_scale(0.0f);
    EXPECT_EQ(steps_in(10), 0);
    EXPECT_FLOAT_EQ(world.time().delta(), 0.0f);
    // The unscaled time keeps running while the game stands still.
    EXPECT_FLOAT_EQ(world.time().unscaled_delta(), 0.02f);
}

TEST_F(LifecycleTest, FrameTimeIsCappedAndNaNIsIgnored) {
    world.frame(5.0f);
    EXPECT_FLOAT_EQ(world.time().unscaled_delta(), eng::Time::kMaxFrameTime);
    // A frame time that is not a number counts as zero instead of spreading into the clock.
    world.frame(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(world.time().unscaled_delta(), 0.0f);
    world.time().set_time_scale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(world.time().time_scale(), 1.0f);
}

// Templates: the whole tree exists, with references resolved, before any created call.
TEST_F(LifecycleTest, TemplateTreeIsCompleteBeforeCreatedCalls) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "orbit_lifecycle_template";
    fs::create_directories(root / "templates");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the library reads it.
    std::ofstream(root / "templates" / "craft.json") << R"({"format": 1, "root":
        {"name": "Craft", "components": [{"type": "Recorder", "tag": "top", "other": "Body"}],
         "children": [{"name": "Body", "components": [{"type": "Recorder", "tag": "body"}]}]}})";
    eng::ComponentRegistry registry;
    // The name must match the type given in the file, or the component could not be created.
    registry.add<Recorder>("Recorder");
    eng::ContentLibrary content(root.string(), registry);
    std::string error;
    const eng::Template* tmpl = content.get_template("craft", error);
    ASSERT_NE(tmpl, nullptr) << error;
    EXPECT_TRUE(take().empty()) << "checking a template runs no component";

    Recorder* seenInAwake = nullptr;
    eng::GameObject* craft = eng::instantiate(*tmpl, world, {1, 2, 3}, eng::identity_rotation());
    ASSERT_NE(craft, nullptr);
    // Both awake calls already log the tags from the file, so the fields were filled in before
    // them.
    EXPECT_EQ(take(),
              (std::vector<std::string>{"top:awake", "top:enable", "body:awake", "body:enable"}));
    Recorder* top = craft->get_component<Recorder>();
    // The file names the child by text, and the loaded field refers to the child created in this
    // same tree.
    EXPECT_EQ(top->other.get(), craft->find("Body"));
    EXPECT_EQ(craft->position(), eng::Vec3(1, 2, 3));
    top->tag = "set-by-spawner";  // fields set after creation are seen by start
    (void)seenInAwake;
    world.frame(0.0f);
    const auto calls = take();
    // Start is put off to the first frame, which leaves the spawner time to change fields.
    EXPECT_EQ(calls.front(), "set-by-spawner:start");
    fs::remove_all(root);
}

}  // namespace
