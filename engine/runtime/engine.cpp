#include "engine/runtime/engine.h"

#include <atomic>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/stage_memory.h"
#include "engine/physics/physics_registry.h"
#include "engine/runtime/layers.h"
#ifdef ORBIT_HAVE_RENDER
#include "engine/render/render_registry.h"
#endif
#ifdef ORBIT_HAVE_UI
#include "engine/runtime/dump.h"
#include "engine/ui/ui_registry.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#endif
#ifdef ORBIT_HAVE_AUDIO
#include "engine/audio/audio.h"
#include "engine/audio/audio_registry.h"
#endif

namespace eng {

void register_engine_components(ComponentRegistry& registry) {
    if (registry.find("RigidBody"))
        return;  // already done
    register_physics_components(registry);
#ifdef ORBIT_HAVE_RENDER
    register_render_components(registry);
#endif
#ifdef ORBIT_HAVE_UI
    register_ui_components(registry);
#endif
#ifdef ORBIT_HAVE_AUDIO
    register_audio_components(registry);
#endif
}

namespace {
std::atomic<int> gLiveEngines{0};
}  // namespace

int Engine::live_engines() {
    return gLiveEngines.load(std::memory_order_relaxed);
}

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      content_(config_.contentRoot),
      preferences_(config_.preferencesFolder) {
    gLiveEngines.fetch_add(1, std::memory_order_relaxed);
#ifdef ORBIT_GENERATED_CONTENT_DIR
    // The sounds synthesised by this build, for a content folder that does not hold them.
    content_.set_generated_root(ORBIT_GENERATED_CONTENT_DIR);
#endif
    // The build list first: it says how much memory the game's stages need.
    std::string error;
    if (!content_.load_build_list(error))
        startupError_ = error;
    size_t stageBytes = config_.stageMemoryBytes;
    if (stageBytes == 0)
        stageBytes = content_.stage_memory_bytes();
    if (stageBytes == 0)
        stageBytes = stage_memory::kDefaultBytes;
    stage_memory::reserve(stageBytes);
    {
        // What the stage's snapshots hold: the world (with everything the stage owns: its
        // handle table, its random source, its keepers and lists), its physics and its UI.
        stage_memory::Scope stage;
        world_ = std::make_unique<World>();
        world_->random().seed(config_.seed);
        physics_ = std::make_unique<PhysicsWorld>(*world_);
        // The physics world joined the world's systems and services when it was made.
        world_->provide<ContentLibrary>(&content_);
        world_->provide<RenderSettings>(&renderSettings_);
        world_->provide<Preferences>(&preferences_);
        world_->provide<StageHistory>(&stage_);
        world_->set_scene_loader([this](World& world, const std::string& scene) {
            const std::string inPlay = world.scene_name();
            std::string error;
            if (load_scene(scene, error)) {
                broughtBack_ = false;
                return;
            }
            log("{}", error);
            loadFailed_ = true;
            world.set_failed_scene_load(std::move(error));
            // The scene that was in play comes back, started afresh: the failed load may have
            // emptied the world, and the scene was perhaps leaving (faded out, buttons locked).
            // Not again for a scene that was itself brought back, so that a scene asking for
            // the broken one as it starts does not go round for ever.
            if (broughtBack_ || inPlay.empty())
                return;
            broughtBack_ = true;
            if (!load_scene(inPlay, error))
                log("{}", error);
        });
#ifdef ORBIT_HAVE_UI
        ui_ = std::make_unique<UiSystem>(*world_);
        world_->add_system(ui_.get(), World::kRenderOverlay);
#endif
    }
    set_current_render_settings(&renderSettings_);
#ifdef ORBIT_HAVE_UI
    // Every UI text by its object's path; a path that repeats (two objects of one name under
    // one parent) gets "#2", "#3"... in hierarchy order, so no text hides another.
    dumpSections_["texts"] = [](World& world) {
        Json texts = Json::object();
        for (Text* text : world.find_components<Text>(true)) {
            const std::string path = text->game_object().path();
            std::string key = path;
            for (int n = 2; texts.contains(key); ++n)
                key = path + "#" + std::to_string(n);
            texts[key] = text->text;
        }
        return texts;
    };
#endif
#ifdef ORBIT_HAVE_AUDIO
    mixer_ = std::make_unique<Mixer>(config_.headless);
    {
        stage_memory::Scope stage;
        world_->add_system(mixer_.get());
        world_->provide<Mixer>(mixer_.get());
    }
#endif
    for (const auto& [key, member] : content_.registry().dump_members())
        dumpSections_[key] = member;
    // A content folder without a layer matrix lets every layer collide; a broken one is an
    // error, not a silent fallback to that.
    const std::string layers = content_.path("physics_layers.json");
    std::array<uint32_t, 32> matrix;
    std::error_code ec;
    if (std::filesystem::exists(layers, ec)) {
        if (load_layer_matrix(layers, matrix, error)) {
            stage_memory::Scope stage;
            physics_->set_collision_matrix(matrix);
        } else {
            startupError_ += (startupError_.empty() ? "" : "\n") + error;
        }
    }
    if (!startupError_.empty())
        log("{}", startupError_);
}

Engine::~Engine() {
    gLiveEngines.fetch_sub(1, std::memory_order_relaxed);
    stage_memory::Scope stage;
    if (current_render_settings() == &renderSettings_)
        set_current_render_settings(nullptr);
    world_->clear();
    if (ui_)
        world_->remove_system(ui_.get());
    if (mixer_)
        world_->remove_system(mixer_.get());
}

void Engine::frame(float unscaledDelta) {
    stage_memory::Scope stage;
    world_->frame(unscaledDelta);
}

void Engine::application_pause(bool paused) {
    stage_memory::Scope stage;
    world_->application_pause(paused);
}

void Engine::application_quit() {
    stage_memory::Scope stage;
    world_->application_quit();
}

Json Engine::dump() {
    stage_memory::Outside outside;
    return make_dump(*world_, dumpSections_);
}

bool Engine::load_scene(const std::string& nameOrIndex, std::string& error) {
    stage_memory::Scope stage;
    // A replay loads the stage again from the start it already holds.
    const bool replay = stage_.replaying();
    const std::string name = content_.scene_name(nameOrIndex);
    // A scene that cannot be read leaves the one in play as it is.
    if (name.empty() || !content_.read_scene(name, error))
        return eng::load_scene(*world_, content_, nameOrIndex, error);
    if (!replay)
        stage_.stage_loading(*world_, name);
    // The old scene goes first, so that the slots the new one's objects take are known.
    world_->clear();
    stage_.stage_cleared(*world_);
    const bool ok = eng::load_scene(*world_, content_, nameOrIndex, error);
    if (!replay)
        stage_.stage_loaded(ok);
    return ok;
}

}  // namespace eng
