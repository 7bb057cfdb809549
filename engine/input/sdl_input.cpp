/*
 * Turns SDL's waiting events into touches, keys, scroll and pause calls on a world. Each pump
 * starts the input's frame, measures the screen, passes the events one by one to handle, and runs
 * finish_pinch last, when the frame's wheel steps are summed in wheelPending_. Touch and key
 * changes go through small helpers that update the world's input and then note the same event in
 * the journal. Held fingers, the mouse touch and the pinch live on between pumps, and set_paused
 * drops them together. Lookups for key codes and the system's language stand beside this.
 */
#include "engine/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "engine/input/script.h"
#include "engine/io/files.h"

namespace eng {

namespace {

// Every change to the frame's input goes to the world's input and, while something records
// the game, to its journal as the script event that repeats it.
using Event = InputScript::Event;
// The journal is looked up on each call, so recording can begin or end between two events. Without
// one the event is simply not noted. Fields a kind does not use keep their defaults, and Screen
// carries width and height in position.
void note(World& world, Event::Kind kind, int finger = 0, Vec2 position = Vec2(0.0f), int key = 0) {
    InputJournal* journal = world.service<InputJournal>();
    if (!journal)
        return;
    Event e;
    e.kind = kind;
    e.finger = finger;
    e.position = position;
    e.key = key;
    journal->add(std::move(e));
}
void touch_down(World& world, int finger, Vec2 position) {
    world.input().touch_down(finger, position);
    note(world, Event::Kind::Down, finger, position);
}
void touch_move(World& world, int finger, Vec2 position) {
    world.input().touch_move(finger, position);
    note(world, Event::Kind::Move, finger, position);
}
void touch_up(World& world, int finger) {
    world.input().touch_up(finger);
    note(world, Event::Kind::Up, finger);
}
void press_key(World& world, int code) {
    world.input().press_key(code);
    note(world, Event::Kind::Press, 0, Vec2(0.0f), code);
}
void release_key(World& world, int code) {
    world.input().release_key(code);
    note(world, Event::Kind::Release, 0, Vec2(0.0f), code);
}

// On a screen 1000 pixels wide the fingers start 200 pixels apart, and one wheel step changes that
// by 20.
constexpr float kPinchStartFraction = 0.2f;  // of the screen width
constexpr float kPinchStepFraction = 0.02f;  // per wheel step

// -1 stands for a button without a key code, such as a side button; handle then presses nothing.
int mouse_key(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return keys::Mouse0;
        case SDL_BUTTON_RIGHT:
            return keys::Mouse1;
        case SDL_BUTTON_MIDDLE:
            return keys::Mouse2;
        default:
            return -1;
    }
}

}  // namespace

std::string language_of_locale(const std::string& locale) {
    std::string code;
    // The code ends at the first character that is not a letter: "pt-BR" gives "pt" and "C.UTF-8"
    // gives "c".
    for (char c : locale) {
        // std::isalpha is undefined for negative values other than EOF, which a plain char may
        // hold for non-ASCII bytes, hence the cast.
        if (!std::isalpha(static_cast<unsigned char>(c)))
            break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    static const std::pair<const char*, const char*> names[] = {
        {"ja", "Japanese"},   {"en", "English"},   {"fr", "French"},     {"de", "German"},
        {"es", "Spanish"},    {"it", "Italian"},   {"pt", "Portuguese"}, {"ru", "Russian"},
        {"zh", "Chinese"},    {"ko", "Korean"},    {"nl", "Dutch"},      {"sv", "Swedish"},
        {"pl", "Polish"},     {"fi", "Finnish"},   {"da", "Danish"},     {"no", "Norwegian"},
        {"nb", "Norwegian"},  {"tr", "Turkish"},   {"cs", "Czech"},      {"el", "Greek"},
        {"hu", "Hungarian"},  {"uk", "Ukrainian"}, {"th", "Thai"},       {"vi", "Vietnamese"},
        {"id", "Indonesian"}, {"ar", "Arabic"},    {"he", "Hebrew"},     {"ro", "Romanian"},
    };
    // Whole codes are compared, not beginnings, so "fil" is not taken for "fi" and ends as
    // "Unknown".
    for (const auto& [c, name] : names)
        if (code == c)
            return name;
    if (code == "c" || code == "posix")
        return "English";  // the plain C locale
    return "Unknown";
}

std::string detect_system_language() {
    // LC_ALL and LC_MESSAGES take precedence over LANG, which (with LANGUAGE) is all that SDL
    // reads on Linux.
    for (const char* var : {"LC_ALL", "LC_MESSAGES"})
        if (const char* v = std::getenv(var); v && *v)
            return language_of_locale(v);
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        // Copied before the free, since the text belongs to the block SDL_free releases. SDL
        // closes the list with an entry whose language is null, hence the null check.
        std::string first = locales[0].language ? locales[0].language : "";
        SDL_free(locales);
        if (!first.empty())
            return language_of_locale(first);
    }
    if (const char* v = std::getenv("LANG"); v && *v)
        return language_of_locale(v);
    return "English";
}

int key_code_of_sdl(int32_t key) {
    // Letters and digits pass through unchanged because SDL's key codes for them are their ASCII
    // characters.
    if (key >= 'a' && key <= 'z')
        return key;
    if (key >= '0' && key <= '9')
        return key;
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return keys::Escape;
        case SDLK_SPACE:
            return 32;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return 13;
        case SDLK_BACKSPACE:
            return 8;
        case SDLK_TAB:
            return 9;
        default:
            return -1;
    }
}

SdlInput::SdlInput(uint32_t windowId) : windowId_(windowId) {
    // Touches are touches and the mouse is the mouse: no events made up from one another.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

// A finger is known by device and finger id together, as two devices may use the same finger id.
// With create false an unknown finger gives -1, so what is left of a touch that set_paused
// cancelled is ignored.
int SdlInput::finger_number(int64_t touch, int64_t finger, bool create, const InputState& in) {
    for (const Finger& f : fingers_)
        if (f.touch == touch && f.finger == finger)
            return f.id;
    if (!create)
        return -1;
    // The lowest number no finger holds and no touch of this frame (an ending one, or one
    // still to show) uses.
    int id = 0;
    // With fingers 0 and 1 down, if 0 lifts and another lands in the same frame, 0 still counts as
    // used and the newcomer gets 2.
    while (in.finger_in_use(id) || std::any_of(fingers_.begin(), fingers_.end(),
                                               [id](const Finger& f) { return f.id == id; }))
        ++id;
    fingers_.push_back({touch, finger, id});
    return id;
}

void SdlInput::forget_finger(int id) {
    std::erase_if(fingers_, [id](const Finger& f) { return f.id == id; });
}

Vec2 SdlInput::window_to_pixels(float x, float y, const World& world) const {
    // Mouse positions come in window points; the screen is measured in drawable pixels.
    const InputState& in = world.input();
    // The scale stays 1 without a window or while its size is zero, which also avoids a division
    // by zero.
    float sx = 1.0f, sy = 1.0f;
    if (SDL_Window* window = SDL_GetWindowFromID(windowId_)) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        if (ww > 0 && wh > 0) {
            sx = static_cast<float>(in.screen_width) / static_cast<float>(ww);
            sy = static_cast<float>(in.screen_height) / static_cast<float>(wh);
        }
    }
    // SDL counts y from the top, the input from the bottom. With an 800x600 window and a 1600x1200
    // screen, (100, 50) becomes (200, 1100).
    return {x * sx, static_cast<float>(in.screen_height) - y * sy};
}

void SdlInput::update_screen(World& world) {
    SDL_Window* window = SDL_GetWindowFromID(windowId_);
    if (!window)
        return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);  // what the renderer draws into
    if (w <= 0 || h <= 0)
        SDL_GetWindowSize(window, &w, &h);
    InputState& in = world.input();
    // An empty size keeps the last known one. Since this runs on every pump, comparing first also
    // limits the journal to one Screen event per change.
    if (w > 0 && h > 0 && (w != in.screen_width || h != in.screen_height)) {
        in.screen_width = w;
        in.screen_height = h;
        note(world, Event::Kind::Screen, 0, Vec2(static_cast<float>(w), static_cast<float>(h)));
    }
}

void SdlInput::set_paused(World& world, bool paused) {
    // Minimising and going to the background can both arrive; only the first one changes anything,
    // so the world is told once.
    if (paused == paused_)
        return;
    paused_ = paused;
    if (paused) {
        // Fingers and buttons held while the application leaves are let go.
        world.input().cancel_touches();
        // Must go along with cancel_touches: a finger still listed here would keep sending moves
        // for a touch the input has already ended.
        fingers_.clear();
        mouseHeld_ = false;
        pinchActive_ = false;
        // Wheel steps read earlier in this pump are dropped too, or finish_pinch would start a
        // pinch from them right after the pause.
        pinchCarry_ = wheelPending_ = 0.0f;
    }
    // A script's "pause" does the same: held touches are cancelled, then the game is told.
    note(world, paused ? Event::Kind::Pause : Event::Kind::Resume);
    world.application_pause(paused);
}

void SdlInput::queue_background(bool background) {
    SDL_Event e{};
    e.type = background ? SDL_APP_WILLENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
    // SDL copies the event into its queue, so a local one will do.
    SDL_PushEvent(&e);
}

void SdlInput::pump(World& world) {
    InputState& in = world.input();
    // These facts are looked up once, on the first pump. touch_screen can still turn true later,
    // when a finger comes.
    if (!started_) {
        started_ = true;
        in.device_model = detect_device_model();
        in.system_language = detect_system_language();
        in.touch_screen = detect_touch_screen();
    }
    in.begin_frame();
    // Comes before the events, because finger positions are scaled by the screen size.
    update_screen(world);
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handle(&e, world);
    finish_pinch(world);
}

// Plays the wheel as a pinch over several frames. One step away from the player on a 1000 pixel
// wide screen: the first frame puts the fingers down 200 apart, the second moves them to 220, the
// third lifts them.
void SdlInput::finish_pinch(World& world) {
    InputState& in = world.input();
    const float w = static_cast<float>(std::max(in.screen_width, 1));
    // Remembered before wheelPending_ is emptied. A step of -1 after a carried +1 leaves nothing
    // to move, yet the wheel did turn, so the fingers must stay down.
    const bool wheel = wheelPending_ != 0.0f;
    bool began = false;
    if (wheel) {
        if (!pinchActive_) {
            if (SDL_GetWindowFromID(windowId_)) {
                int x = 0, y = 0;
                // Asks for the pointer's present place, as cursor_ only knows the last mouse
                // event. Without a window that older value is used.
                SDL_GetMouseState(&x, &y);
                cursor_ = window_to_pixels(static_cast<float>(x), static_cast<float>(y), world);
            }
            pinchActive_ = true;
            began = true;
            pinchSpread_ = kPinchStartFraction * w;
            // The centre is fixed when the pinch begins and does not follow the cursor while it
            // lasts.
            pinchCentre_ = cursor_;
            const Vec2 half(pinchSpread_ * 0.5f, 0.0f);
            touch_down(world, kPinchFingerIdA, pinchCentre_ - half);
            touch_down(world, kPinchFingerIdB, pinchCentre_ + half);
        }
        pinchCarry_ += wheelPending_;
        wheelPending_ = 0.0f;
    }
    // The frame that puts the fingers down ends here with its steps still in pinchCarry_, so the
    // move is seen in a later frame than the press.
    if (!pinchActive_ || began)
        return;
    if (pinchCarry_ != 0.0f) {
        // Away from the player spreads the fingers (zoom in), toward closes them.
        pinchSpread_ = std::max(10.0f, pinchSpread_ + pinchCarry_ * kPinchStepFraction * w);
        pinchCarry_ = 0.0f;
        const Vec2 half(pinchSpread_ * 0.5f, 0.0f);
        touch_move(world, kPinchFingerIdA, pinchCentre_ - half);
        touch_move(world, kPinchFingerIdB, pinchCentre_ + half);
    } else if (!wheel) {
        touch_up(world, kPinchFingerIdA);
        touch_up(world, kPinchFingerIdB);
        pinchActive_ = false;
    }
}

void SdlInput::handle(const void* sdlEvent, World& world) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    InputState& in = world.input();
    const float w = static_cast<float>(in.screen_width);
    const float h = static_cast<float>(in.screen_height);
    switch (e.type) {
        case SDL_FINGERDOWN: {
            in.touch_screen = true;
            const int id = finger_number(e.tfinger.touchId, e.tfinger.fingerId, true, in);
            // SDL gives finger positions as fractions from the top-left, so y is turned over: 0.25
            // on a 1200 pixel high screen is 900.
            touch_down(world, id, {e.tfinger.x * w, (1.0f - e.tfinger.y) * h});
            break;
        }
        case SDL_FINGERMOTION: {
            const int id = finger_number(e.tfinger.touchId, e.tfinger.fingerId, false, in);
            if (id >= 0)
                touch_move(world, id, {e.tfinger.x * w, (1.0f - e.tfinger.y) * h});
            break;
        }
        case SDL_FINGERUP: {
            const int id = finger_number(e.tfinger.touchId, e.tfinger.fingerId, false, in);
            if (id < 0)
                break;
            // touch_up takes no position, so the last one is delivered as a move first.
            touch_move(world, id, {e.tfinger.x * w, (1.0f - e.tfinger.y) * h});
            touch_up(world, id);
            forget_finger(id);  // its number stays in use while the input shows the touch
            break;
        }
        case SDL_MOUSEMOTION:
            // The environment can overrule the hint set in the constructor, so made-up mouse
            // events are dropped here as well; let through, a finger could show up a second time
            // as the mouse.
            if (e.motion.which == SDL_TOUCH_MOUSEID)
                break;
            // Followed even while no button is held, because a pinch may need the place later.
            cursor_ = window_to_pixels(static_cast<float>(e.motion.x),
                                       static_cast<float>(e.motion.y), world);
            if (mouseHeld_)
                touch_move(world, kMouseFingerId, cursor_);
            break;
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.which == SDL_TOUCH_MOUSEID)
                break;
            cursor_ = window_to_pixels(static_cast<float>(e.button.x),
                                       static_cast<float>(e.button.y), world);
            if (const int key = mouse_key(e.button.button); key >= 0)
                press_key(world, key);
            if (e.button.button == SDL_BUTTON_LEFT && !mouseHeld_) {
                mouseHeld_ = true;
                touch_down(world, kMouseFingerId, cursor_);
            }
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID)
                break;
            cursor_ = window_to_pixels(static_cast<float>(e.button.x),
                                       static_cast<float>(e.button.y), world);
            if (const int key = mouse_key(e.button.button); key >= 0)
                release_key(world, key);
            // After a pause has cancelled the mouse touch, the late release still lets go of the
            // key but ends no touch.
            if (e.button.button == SDL_BUTTON_LEFT && mouseHeld_) {
                mouseHeld_ = false;
                touch_move(world, kMouseFingerId, cursor_);
                touch_up(world, kMouseFingerId);
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID)
                break;
            // preciseY carries the fractions of smooth wheels and touchpads; the whole steps in y
            // serve when it is zero.
            float steps =
                e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
            // A flipped wheel reports its steps with the sign reversed; undoing that keeps
            // positive steps away from the player.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                steps = -steps;
            in.add_scroll(steps);
            // Only summed here, so several wheel events in one frame make a single pinch movement.
            wheelPending_ += steps;
            break;
        }
        case SDL_KEYDOWN:
            if (e.key.repeat)
                break;
            if (const int code = key_code_of_sdl(e.key.keysym.sym); code >= 0)
                press_key(world, code);
            break;
        case SDL_KEYUP:
            if (const int code = key_code_of_sdl(e.key.keysym.sym); code >= 0)
                release_key(world, code);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    update_screen(world);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    set_paused(world, true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    set_paused(world, false);
                    break;
                default:
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            set_paused(world, true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            set_paused(world, false);
            break;
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            world.app().quit();
            break;
        default:
            break;
    }
}

}  // namespace eng
