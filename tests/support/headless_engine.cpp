/*
 * Builds a headless engine with its frame runner on a content folder and steps them for tests.
 * Construction registers the component types and resets the game's statics first; then a scene is
 * loaded, and frames are played with or without a script. The free functions work on such an
 * engine: they ask its mixer about a sound, write a component's field through its registered
 * reader, or place a craft already past its boost.
 */
#include "tests/support/headless_engine.h"

#include <gtest/gtest.h>

#include "Scripts/Debris_Booster_Control_CS.h"
#include "Scripts/Debris_ID_CS.h"
#include "Scripts/Game_Components.h"
#include "Scripts/General_Settings_CS.h"
#include "engine/audio/audio.h"

namespace test {

std::string content_root() {
    return eng::find_content_root();
}

std::string generated_content_root() {
    return ORBIT_GENERATED_CONTENT_DIR;
}

void prepare_registry() {
    eng::register_engine_components(eng::ComponentRegistry::global());
    register_game_components(eng::ComponentRegistry::global());
    reset_game_statics();
}

HeadlessEngine::HeadlessEngine(uint64_t seed, const std::string& contentRoot) {
    prepare_registry();
    eng::EngineConfig config;
    config.contentRoot = contentRoot;
    config.headless = true;
    config.seed = seed;
    engine_ = std::make_unique<eng::Engine>(config);
    runner_ = std::make_unique<eng::FrameRunner>(*engine_);
}

void HeadlessEngine::load(const std::string& scene) {
    std::string error;
    // A failed ASSERT returns only from this function, so the calling test goes on after a failed
    // load.
    ASSERT_TRUE(engine_->load_scene(scene, error)) << error;
}

void HeadlessEngine::frames(int count, float dt) {
    runner_->set_frame_time(dt);
    for (int i = 0; i < count; ++i)
        runner_->step();
}

void HeadlessEngine::play(eng::InputScript& script, int count, float dt) {
    runner_->set_script(&script);
    frames(count, dt);
    // The runner was given a pointer to the caller's script, so it is cleared before that script
    // can go out of scope.
    runner_->set_script(nullptr);
}

bool plays(eng::Engine& engine, const eng::GameObject& object, const std::string& sound) {
    std::string error;
    const eng::AudioClip* clip =
        eng::load_audio_clip(engine.content(), "sounds/" + sound + ".wav", error);
    EXPECT_NE(clip, nullptr) << error;
    const auto* source = object.get_component<eng::AudioSource>();
    return clip && source && engine.mixer() && engine.mixer()->is_playing(*source, *clip);
}

void set_field(eng::Component& component, const std::string& field, const std::string& json) {
    const eng::ComponentType* type = eng::ComponentRegistry::global().type_of(component);
    ASSERT_NE(type, nullptr) << "component type not registered";
    const eng::FieldInfo* info = type->field(field);
    ASSERT_NE(info, nullptr) << type->name << " has no field " << field;
    eng::LoadContext ctx;
    ctx.file = "test";
    ctx.world = &component.world();
    ctx.content = component.world().service<eng::ContentLibrary>();
    const eng::Json value = eng::Json::parse(json, nullptr, false);
    ASSERT_FALSE(value.is_discarded()) << json;
    const std::string error = info->read(component, value, ctx);
    ASSERT_TRUE(error.empty()) << error;
    // Lookups put off during the read are done here; without this loop they would stay undone. An
    // empty string means success.
    for (auto& resolve : ctx.deferred) {
        const std::string why = resolve();
        ASSERT_TRUE(why.empty()) << why;
    }
}

LogCapture::LogCapture() {
    // Each line is copied, as a view may not outlive the call. Lines go to this capture and are
    // not passed on to the previous sink.
    previous_ = eng::set_log_sink([this](std::string_view line) { lines_.emplace_back(line); });
}

LogCapture::~LogCapture() {
    // The sink holds a pointer to this object, so it must be replaced before lines_ is destroyed.
    eng::set_log_sink(std::move(previous_));
}

bool LogCapture::contains(std::string_view text) const {
    for (const std::string& line : lines_)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

eng::GameObject* coasting_craft(eng::Engine& engine, eng::Vec3 at, eng::Vec3 velocity,
                                const std::string& name) {
    std::string error;
    const eng::Template* t = engine.content().get_template(name, error);
    EXPECT_NE(t, nullptr) << error;
    if (!t)
        return nullptr;
    eng::GameObject* top = eng::instantiate(*t, engine.world(), at, eng::identity_rotation());
    Option_Data& options = *General_Settings_CS::Current_Option_Data;
    // The options are shared, so pieces are switched off only while the boost ends and the old
    // value is then put back.
    const bool pieces = options.Spawn_Debris;
    options.Spawn_Debris = false;
    top->get_component<Debris_Booster_Control_CS>()->Boost_Finished();
    options.Spawn_Debris = pieces;
    // Set after the boost has ended, so the craft coasts at this velocity whatever Boost_Finished
    // left.
    top->get_component<Debris_ID_CS>()->Body_Rigidbody->set_velocity(velocity);
    return top;
}

}  // namespace test
