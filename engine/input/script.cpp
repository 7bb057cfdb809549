#include "engine/input/script.h"

#include <algorithm>
#include <sstream>

#include "engine/core/log.h"
#include "engine/input/tap_locator.h"
#include "engine/io/content.h"

namespace eng {

int key_code_from_name(const std::string& name) {
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z')
            return c;
        if (c >= 'A' && c <= 'Z')
            return c - 'A' + 'a';
        if (c >= '0' && c <= '9')
            return c;
        if (c == ' ')
            return 32;
    }
    if (name == "escape")
        return keys::Escape;
    if (name == "space")
        return 32;
    if (name == "mouse0")
        return keys::Mouse0;
    if (name == "mouse1")
        return keys::Mouse1;
    if (name == "mouse2")
        return keys::Mouse2;
    return -1;
}

bool InputScript::load(const std::string& path, std::string& error) {
    std::string text;
    if (!read_text_file(path, text, error))
        return false;
    return parse(text, path, error);
}

bool InputScript::parse(const std::string& text, const std::string& source, std::string& error) {
    events_.clear();
    next_ = 0;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        Event e;
        e.line = lineNumber;
        std::string verb;
        if (!(words >> e.frame)) {
            std::string rest;
            if (std::istringstream(line) >> rest) {
                error =
                    source + ":" + std::to_string(lineNumber) + ": expected a frame number first";
                return false;
            }
            continue;  // blank or comment
        }
        auto bad = [&](const std::string& why) {
            error = source + ":" + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        if (e.frame < 0)
            return bad("frame numbers start at 0");
        if (!(words >> verb))
            return bad("expected an event after the frame number");
        if (verb == "down" || verb == "move") {
            e.kind = verb == "down" ? Event::Kind::Down : Event::Kind::Move;
            if (!(words >> e.finger >> e.position.x >> e.position.y))
                return bad(verb + " needs a finger id and a pixel position x y");
        } else if (verb == "up") {
            e.kind = Event::Kind::Up;
            if (!(words >> e.finger))
                return bad("up needs a finger id");
        } else if (verb == "key") {
            e.kind = Event::Kind::Key;
            std::string name;
            if (!(words >> name))
                return bad("key needs a key name");
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
                return c < 128 ? static_cast<char>(std::tolower(c)) : c;
            });
            e.key = key_code_from_name(name);
            if (e.key < 0)
                return bad("unknown key '" + name + "'");
        } else if (verb == "pause") {
            e.kind = Event::Kind::Pause;
        } else if (verb == "resume") {
            e.kind = Event::Kind::Resume;
        } else if (verb == "tap") {
            e.kind = Event::Kind::Tap;
            std::getline(words >> std::ws, e.name);
            while (!e.name.empty() && std::isspace(static_cast<unsigned char>(e.name.back())))
                e.name.pop_back();
            if (e.name.empty())
                return bad("tap needs an object name");
        } else {
            return bad("unknown event '" + verb + "'");
        }
        std::string extra;
        if (e.kind != Event::Kind::Tap && (words >> extra))
            return bad("unexpected '" + extra + "'");
        events_.push_back(std::move(e));
    }
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    return true;
}

namespace {
Touch* find_touch(std::vector<Touch>& touches, int finger) {
    for (Touch& t : touches)
        if (t.fingerId == finger)
            return &t;
    return nullptr;
}

void touch_down(InputState& input, int finger, Vec2 position) {
    auto& touches = input.mutable_touches();
    if (Touch* t = find_touch(touches, finger)) {
        t->deltaPosition = position - t->position;
        t->position = position;
        t->phase = TouchPhase::Moved;
        return;
    }
    touches.push_back({finger, position, Vec2(0.0f), TouchPhase::Began});
}

void touch_up(InputState& input, int finger) {
    if (Touch* t = find_touch(input.mutable_touches(), finger))
        t->phase = TouchPhase::Ended;
}
}  // namespace

// Finger ids used for taps, far from the ids of scripted fingers.
constexpr int kTapFingerBase = 1000;

void InputScript::apply(long frame, World& world) {
    InputState& input = world.input();
    for (int code : keysToRelease_)
        input.release_key(code);
    keysToRelease_.clear();
    for (int finger : tapFingersToRelease_)
        touch_up(input, finger);
    tapFingersToRelease_.clear();

    while (next_ < events_.size() && events_[next_].frame < frame)
        ++next_;  // missed frames
    for (; next_ < events_.size() && events_[next_].frame == frame; ++next_) {
        const Event& e = events_[next_];
        switch (e.kind) {
            case Event::Kind::Down:
                touch_down(input, e.finger, e.position);
                break;
            case Event::Kind::Move: {
                if (Touch* t = find_touch(input.mutable_touches(), e.finger)) {
                    t->deltaPosition = e.position - t->position;
                    t->position = e.position;
                    t->phase = TouchPhase::Moved;
                }
                break;
            }
            case Event::Kind::Up:
                touch_up(input, e.finger);
                break;
            case Event::Kind::Key:
                input.press_key(e.key);
                keysToRelease_.push_back(e.key);
                break;
            case Event::Kind::Pause:
                world.application_pause(true);
                break;
            case Event::Kind::Resume:
                world.application_pause(false);
                break;
            case Event::Kind::Tap: {
                // The world's UI finds the control; without one there is nothing to tap.
                Vec2 centre;
                TapLocator* locator = world.service<TapLocator>();
                if (!locator || !locator->locate_control(world, e.name, centre)) {
                    log("input script line {}: no active control named '{}' to tap", e.line,
                        e.name);
                    break;
                }
                const int finger = kTapFingerBase + static_cast<int>(next_);
                touch_down(input, finger, centre);
                tapFingersToRelease_.push_back(finger);
                break;
            }
        }
    }
}

}  // namespace eng
