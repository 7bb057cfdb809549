// --record of a game played on the platform's input, as in a window: SDL's mouse (finger 500,
// its buttons as keys), wheel (the pinch of fingers 501 and 502), touch-screen fingers, keys
// held over frames, the application leaving and coming back, and uneven real frame times. The
// record, played headless in a process of its own, reaches the same dump.
//
// The game runs first in this process, so its objects take their handle slots as in a fresh
// one (the order of contacts within a step follows them).

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "engine/input/recorder.h"
#include "engine/input/sdl_input.h"
#include "tests/support/headless_engine.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as written, since the searches below match on "\n". A missing file
// gives an empty string, so those searches fail.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// SDL copies the event into its queue, so this local copy may go when the call returns. The event
// waits there until the next step pumps it.
void push(SDL_Event e) {
    SDL_PushEvent(&e);
}
void mouse_button(Uint32 type, Uint8 button, int x, int y) {
    // Zeroed first, so the fields not set here, such as the window id, read as 0 instead of stray
    // memory.
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    push(e);
}
void mouse_motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
}
void key(Uint32 type, SDL_Keycode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    push(e);
}
// SDL gives touch positions as fractions of the window, unlike the mouse's pixels: on a 1280x720
// screen 0.25, 0.5 is the point 320, 360 that the record must show for frame 150.
void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    push(e);
}
void wheel(float steps) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // The cast drops the fraction: for wheel(0.5f) y is 0 and only preciseY carries the half step,
    // which the record must still show as a move of finger 502 in frame 91.
    e.wheel.y = static_cast<Sint32>(steps);
    e.wheel.preciseY = steps;
    push(e);
}
void app_event(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    push(e);
}

TEST(RecordPlatform, AGamePlayedOnThePlatformInputReplaysFromItsRecord) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Events queued before this point would be pumped in the first frame and end up in the record.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const fs::path dir = fs::temp_directory_path();
    const fs::path record = dir / "platform.txt";
    constexpr long kFrames = 1500;
    eng::Json played;
    {
        test::HeadlessEngine headless(3);
        headless.load("blue_marble");
        eng::World& world = headless.world();
        eng::InputRecorder recorder;
        std::string error;
        // The scene and the engine's 3 are repeated here because the replay command below names
        // neither scene nor seed and takes both from the record.
        ASSERT_TRUE(recorder.open(record.string(), "blue_marble", 3, world.input().screen_width,
                                  world.input().screen_height, error))
            << error;
        eng::SdlInput input;  // no window: the screen keeps its size
        eng::FrameRunner& runner = headless.runner();
        runner.set_recorder(&recorder);
        // The input, the frame times and their counter are captured by reference, so the runner
        // may step only inside this block.
        runner.set_input_source([&](eng::World& w) { input.pump(w); });
        const float times[] = {1.0f / 60.0f, 1.0f / 45.0f, 1.0f / 144.0f, 0.031f, 0.0123f};
        long clock = 0;
        // Cycles through the five times: frame 0 gets 1/60, frame 1 gets 1/45, frame 5 gets 1/60
        // again. The "1 dt 0.022222223" looked for below is that 1/45 as a float.
        runner.set_frame_clock([&] { return times[clock++ % std::size(times)]; });
        // What the player does before each frame.
        const std::map<long, std::function<void()>> player = {
            {20, [] { mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 900, 300); }},
            {26, [] { mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 900, 300); }},
            {60, [] { mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 400, 420); }},
            {61,
             [] {
                 // Two motions queued for one frame; the record must hold the later position, x
                 // 433, for frame 61.
                 mouse_motion(410, 421);
                 mouse_motion(433, 425);
             }},
            {62, [] { mouse_motion(470, 440); }},
            {65, [] { mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 480, 444); }},
            {90, [] { wheel(1.0f); }},
            {91, [] { wheel(0.5f); }},
            {120, [] { key(SDL_KEYDOWN, SDLK_e); }},
            {135, [] { key(SDL_KEYUP, SDLK_e); }},
            {150, [] { finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f); }},
            {151, [] { finger(SDL_FINGERMOTION, 7, 0.2612f, 0.4931f); }},
            {153, [] { finger(SDL_FINGERUP, 7, 0.2703f, 0.4899f); }},
            {200, [] { app_event(SDL_APP_WILLENTERBACKGROUND); }},
            {230, [] { app_event(SDL_APP_DIDENTERFOREGROUND); }},
            {400, [] { mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 900, 300); }},
            {401, [] { mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 900, 300); }},
            {1100, [] { key(SDL_KEYDOWN, SDLK_r); }},  // rewind
            {1103, [] { key(SDL_KEYUP, SDLK_r); }},
        };
        // This counts steps and keeps rising through the rewind, while the world's own frame
        // number goes back, so the table of player actions is keyed by steps.
        for (long frame = 0; frame < kFrames; ++frame) {
            // Events are pushed before the step that pumps them, so an action listed under 20 is
            // recorded in frame 20.
            if (const auto it = player.find(frame); it != player.end())
                it->second();
            runner.step();
        }
        recorder.finish();
        // The dump is taken while the engine still lives and kept outside the block for the
        // comparison.
        played = headless.engine().dump();
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);

    const std::string text = read_text(record);
    // The leading line break pins the frame number: without it "20 press" would also match inside
    // "120 press". Entries that end in a space leave the remaining coordinates unchecked.
    for (const char* line :
         {"\n20 press mouse1\n", "\n60 down 500 ", "\n61 move 500 433 ", "\n90 down 501 ",
          "\n90 down 502 ", "\n91 move 502 ", "\n120 press e\n", "\n135 release e\n",
          "\n150 down 0 320 360\n", "\n200 pause\n", "\n230 resume\n", "\n1100 press r\n",
          "\n1 dt 0.022222223\n"})
        EXPECT_NE(text.find(line), std::string::npos) << "no '" << line << "' in\n"
                                                      << text.substr(0, 2000);
    const fs::path dump = dir / "platform.json";
    const std::string command = std::string(ORBIT_SANDBOX_EXE) + " --headless --frames " +
                                std::to_string(kFrames) + " --input " + record.string() +
                                " --dump " + dump.string() + " >" + (dir / "p.log").string() +
                                " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_text(dir / "p.log");
    std::ifstream in(dump);
    const eng::Json replayed = eng::Json::parse(in, nullptr, false);
    ASSERT_FALSE(replayed.is_discarded());
    EXPECT_LT(played["frame"].get<long>(), kFrames) << "the rewind took the stage back";
    for (const char* k : {"frame", "time", "time_scale", "paused", "texts"})
        EXPECT_EQ(played[k], replayed[k]) << k;
    // Equal sizes are required first, so the index below is valid in both lists; comparing one by
    // one names the first object that differs.
    ASSERT_EQ(played["objects"].size(), replayed["objects"].size());
    for (size_t i = 0; i < played["objects"].size(); ++i)
        ASSERT_EQ(played["objects"][i], replayed["objects"][i]) << "object " << i;
}

}  // namespace
