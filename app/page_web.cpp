#include <emscripten.h>

#include <string>

#include "app/page.h"
#include "engine/core/stage_memory.h"
#include "engine/ui/widgets.h"

namespace {

struct Page {
    eng::Engine* engine = nullptr;
    eng::SdlInput* input = nullptr;
    eng::Window* window = nullptr;
    eng::FrameRunner* runner = nullptr;
    std::string dump;  // the last text orbit_web_dump handed out
};

Page& page() {
    static Page* const p = new Page();  // lives as long as the page
    return *p;
}

}  // namespace

void page_window_config(eng::WindowConfig& config) {
    config.width = EM_ASM_INT({ return Math.max(1, Math.round(window.innerWidth)); });
    config.height = EM_ASM_INT({ return Math.max(1, Math.round(window.innerHeight)); });
    config.fullscreen = false;  // the page asks for it on the player's first tap (web/orbit.js)
    config.preferGLES = true;
}

void page_attach(eng::Engine& engine, eng::SdlInput& input, eng::Window& window,
                 eng::FrameRunner& runner) {
    Page& p = page();
    p.engine = &engine;
    p.input = &input;
    p.window = &window;
    p.runner = &runner;
    EM_ASM({
        if (Module.orbitAttached)
            Module.orbitAttached();
    });
}

void page_ended() {
    // The page being hidden or resized no longer reaches the game; window.orbit.dump() still
    // answers with the state it ended in.
    Page& p = page();
    p.input = nullptr;
    p.window = nullptr;
    EM_ASM({
        if (Module.orbitEnded)
            Module.orbitEnded();
    });
}

extern "C" {

// The state as --dump writes it, as JSON text; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* orbit_web_dump() {
    Page& p = page();
    if (!p.engine)
        return "";
    eng::stage_memory::Outside outside;
    p.dump = p.engine->dump().dump(1) + "\n";
    return p.dump.c_str();
}

// The first active control named `name`: its box in the drawable's pixels from the top-left,
// written to out[0..3] (x, y, width, height); 0 when there is none.
EMSCRIPTEN_KEEPALIVE int orbit_web_rect(const char* name, float* out) {
    Page& p = page();
    if (!p.engine || !name)
        return 0;
    eng::World& world = p.engine->world();
    eng::UiRect r;
    if (!eng::ui_screen_rect(world, name, r))
        return 0;
    const float height = static_cast<float>(world.input().screen_height);
    out[0] = r.min.x;
    out[1] = height - r.max.y;
    out[2] = r.max.x - r.min.x;
    out[3] = r.max.y - r.min.y;
    return 1;
}

// A rewind playing in slices (the frames it has played again, and all it plays), written to
// out[0..1]: 1 while one plays, else 0.
EMSCRIPTEN_KEEPALIVE int orbit_web_rewinding(int* out) {
    Page& p = page();
    if (!p.engine || !p.runner || !p.runner->replaying())
        return 0;
    const eng::StageHistory& history = p.engine->stage_history();
    out[0] = static_cast<int>(history.replay_done());
    out[1] = static_cast<int>(history.replay_total());
    return 1;
}

// The page changed size (a desktop browser's window resized, a phone turned): the game's
// window takes the page's size in CSS pixels.
EMSCRIPTEN_KEEPALIVE void orbit_web_resize(int width, int height) {
    Page& p = page();
    if (p.window)
        p.window->set_size(width, height);
}

// The page was hidden (1) or shown again (0). It reaches the game as a desktop's going to the
// background does: an application event read in a frame, so the game sees the touches it held
// cancelled, and a record or the rewind's history keeps the pause where it came. Hidden, the
// page plays no more frames, so the frame that reads it plays now, from the page's event: the
// game pauses and saves its options before the browser may end the page. A rewind playing in
// slices lands first (a hidden page plays no frames to go on with it): the stage it leaves is
// the landed one, and the options saved are the player's of now, not those of the moment being
// played again. Shown again, the page's next frame reads it.
EMSCRIPTEN_KEEPALIVE void orbit_web_background(int hidden) {
    Page& p = page();
    if (!p.engine || !p.input)
        return;
    if (p.runner)
        p.runner->finish_replay();
    p.input->queue_background(hidden != 0);
    if (hidden && p.runner)
        p.runner->run_frame();
}

}  // extern "C"
