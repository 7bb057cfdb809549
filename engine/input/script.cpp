/*
 * Turns script text into input events ordered by frame, plays them into a world's input one frame
 * at a time, and turns events back into script lines. Text goes from the file reader to parse(),
 * which checks it word by word and stores a result only when the whole text is good. apply() then
 * walks the sorted list with a cursor that moves forward until new events are given, so its frame
 * numbers must rise from call to call. What a key or tap line presses is remembered between calls
 * and let go at the next one.
 */
#include "engine/input/script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/stage_memory.h"
#include "engine/core/time.h"
#include "engine/input/tap_locator.h"
#include "engine/io/files.h"

namespace eng {

namespace {

// The limit is worked back into MiB by a shift, so the message follows the constant: 16u << 20
// bytes shifted down by 20 gives 16.
std::string too_large() {
    // Appended rather than added up: GCC 12 warns wrongly about a literal plus a temporary.
    return std::string("larger than the ")
        .append(std::to_string(kMaxScriptBytes >> 20))
        .append(" MiB an input script may be");
}

// Reads a script file as every file is read (files.h): never blocking, regular files only,
// no more than the size limit.
bool read_script_file(const std::string& path, std::string& out, std::string& error) {
    // The kind of failure comes back apart from the text, so that only the size failure is
    // reworded below; load() and parse() then refuse a large script in the same words.
    ReadFailure failure = ReadFailure::None;
    if (read_regular_file(path, kMaxScriptBytes, out, error, &failure))
        return true;
    if (failure == ReadFailure::TooLarge)
        error = path + ": " + too_large();
    return false;
}

// A word of the script quoted for a message, cut short if it is long.
std::string quote_word(std::string_view word) {
    // A word of 40 bytes is shown whole; one of 41 shows its first 40 and then "...".
    constexpr size_t kShown = 40;
    std::string out = "'";
    out += word.substr(0, kShown);
    if (word.size() > kShown)
        out += "...";
    out += "'";
    return out;
}

bool is_space(char c) {
    // std::isspace is undefined for negative values other than EOF, and a plain char can be
    // negative for bytes above 127, hence the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The words of one line, split at white space.
struct Words {
    // A view into the caller's text that shrinks from the front as words are taken. The words are
    // views too, so they hold only while that text lives.
    std::string_view line;
    std::string_view next() {
        size_t i = 0;
        while (i < line.size() && is_space(line[i]))
            ++i;
        size_t j = i;
        while (j < line.size() && !is_space(line[j]))
            ++j;
        // At the end of the line this is an empty view, which callers read as "no more words".
        // From " down 0 640" it gives "down" and leaves " 0 640".
        const std::string_view word = line.substr(i, j - i);
        line.remove_prefix(j);
        return word;
    }
    // The rest of the line without the white space around it.
    std::string_view rest() {
        // Lets a tap name hold spaces: after "70 tap" the rest " Launch Button " gives "Launch
        // Button". The line is emptied afterwards, so parse()'s check for extra words finds
        // nothing.
        std::string_view r = line;
        while (!r.empty() && is_space(r.front()))
            r.remove_prefix(1);
        while (!r.empty() && is_space(r.back()))
            r.remove_suffix(1);
        line = {};
        return r;
    }
};

// A whole word as a number (an optional '+' first); false for anything else, out-of-range
// values included.
template <class T>
bool parse_number(std::string_view word, T& out) {
    // std::from_chars takes a leading '-' but no '+', so one '+' is dropped here. "+5" reads as 5,
    // while "+-5" keeps its '+' and is refused.
    if (word.size() > 1 && word.front() == '+' && word[1] != '-')
        word.remove_prefix(1);
    if (word.empty())
        return false;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    // The number must use up the word: "12abc" stops at 'a' and fails. As an integer "1e3" fails
    // the same way, but as a float it is 1000.
    return ec == std::errc() && end == word.data() + word.size();
}
template <class T>
bool parse_integer(std::string_view word, T& out) {
    return parse_number(word, out);
}
bool parse_float(std::string_view word, float& out) {
    return parse_number(word, out);
}

// The shortest text that reads back as the same float.
std::string float_text(float value) {
    // to_chars without a precision gives the shortest form that round-trips, which for a float
    // fits well within 32 characters: 640.0f becomes "640".
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// A recorded game's header: "# scene NAME" or "# seed N", alone on a comment line.
void read_header_comment(std::string_view comment, std::string& scene,
                         std::optional<uint64_t>& seed) {
    Words words{comment};
    const std::string_view key = words.next();
    const std::string_view value = words.next();
    // Exactly two words count, so an ordinary remark such as "# scene two starts here" is not
    // taken for a scene name.
    if (value.empty() || !words.next().empty())
        return;
    uint64_t n = 0;
    // A later match replaces an earlier one. A seed that is negative or too big for 64 bits fails
    // to parse and leaves the seed as it was.
    if (key == "scene")
        scene = std::string(value);
    else if (key == "seed" && parse_integer(value, n))
        seed = n;
}

// A record's last line: "# end after N frames".
void read_end_comment(std::string_view comment, std::optional<long>& frames) {
    Words words{comment};
    long n = 0;
    // Each next() uses up a word, so the tests must stay in this order; && stops at the first
    // mismatch and frames keeps its value.
    if (words.next() == "end" && words.next() == "after" && parse_integer(words.next(), n) &&
        n >= 0 && words.next() == "frames" && words.next().empty())
        frames = n;
}

}  // namespace

int key_code_from_name(const std::string& name) {
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z')
            return c;
        // Capitals share the code of their small letter: 'O' is 79 - 65 + 97 = 111, which is 'o'.
        if (c >= 'A' && c <= 'Z')
            return c - 'A' + 'a';
        if (c >= '0' && c <= '9')
            return c;
        // Words of a script line hold no white space, so parse() can't get here; a script says
        // "space" instead.
        if (c == ' ')
            return 32;
    }
    if (name == "escape")
        return keys::Escape;
    if (name == "space")
        return 32;
    if (name == "return")
        return 13;
    if (name == "backspace")
        return 8;
    if (name == "tab")
        return 9;
    if (name == "mouse0")
        return keys::Mouse0;
    if (name == "mouse1")
        return keys::Mouse1;
    if (name == "mouse2")
        return keys::Mouse2;
    return -1;
}

// Gives only names that key_code_from_name turns back into the same code. A capital letter's code
// has no name, since capitals are read as small letters.
std::string key_name(int code) {
    if ((code >= 'a' && code <= 'z') || (code >= '0' && code <= '9'))
        return std::string(1, static_cast<char>(code));
    switch (code) {
        case keys::Escape:
            return "escape";
        case 32:
            return "space";
        case 13:
            return "return";
        case 8:
            return "backspace";
        case 9:
            return "tab";
        case keys::Mouse0:
            return "mouse0";
        case keys::Mouse1:
            return "mouse1";
        case keys::Mouse2:
            return "mouse2";
        default:
            return "";
    }
}

bool InputScript::load(const std::string& path, std::string& error) {
    std::string text;
    // When the file can't be read, parse() is not reached and the script loaded before stays in
    // place. A file that reads but does not parse leaves the script empty.
    if (!read_script_file(path, text, error))
        return false;
    return parse(text, path, error);
}

bool InputScript::parse(const std::string& text, const std::string& source, std::string& error) {
    // The old script goes first and the new one is built in locals, so every error return below
    // leaves an empty script and never half of one. missingTaps_ is kept: a name already logged
    // stays logged.
    events_.clear();
    frameTimes_.clear();
    scene_.clear();
    seed_.reset();
    frames_.reset();
    cutShort_ = false;
    keysToRelease_.clear();
    tapFingersToRelease_.clear();
    next_ = 0;
    // Checked here too, because text can be handed to parse() without passing through the file
    // reader.
    if (text.size() > kMaxScriptBytes) {
        error = source + ": " + too_large();
        return false;
    }
    std::vector<Event> events;
    std::vector<FrameTime> frameTimes;
    std::string scene;
    std::optional<uint64_t> seed;
    std::optional<long> frames;
    // rfind with position 0 looks at the very start only, so the header further down does not make
    // a script a record.
    const bool record = text.rfind(kRecordHeader, 0) == 0;
    long lastFrame = -1;  // the last frame a line names
    int lineNumber = 0;
    for (size_t start = 0; start < text.size();) {
        // A line ends at LF, CR or CR LF.
        size_t end = text.find_first_of("\r\n", start);
        // A record's unended line has to be dropped even if it would parse: "12 down 0 640 36" may
        // be the first part of a line that ended in 360. An ordinary script may end without a line
        // end.
        const bool ended = end != std::string::npos;
        if (!ended)
            end = text.size();
        std::string_view line(text.data() + start, end - start);
        // Without a line end, end is text.size(), so start lands one past it and the loop stops.
        start = end + 1;
        if (ended && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
        ++lineNumber;
        // A record's last line without its line end is one its run did not finish writing.
        if (record && !ended)
            break;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
            // Scene and seed count only until an event or a dt line has been stored, while the end
            // line is looked for in every comment, the last one winning.
            if (events.empty() && frameTimes.empty())
                read_header_comment(line.substr(hash + 1), scene, seed);
            read_end_comment(line.substr(hash + 1), frames);
            line = line.substr(0, hash);
        }
        Words words{line};
        // Returns false so that a caller can set the message and leave in one statement.
        auto bad = [&](const std::string& why) {
            error = source + ":" + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        const std::string_view first = words.next();
        if (first.empty())
            continue;  // blank or comment
        Event e;
        e.line = lineNumber;
        const bool parsed = parse_integer(first, e.frame);
        // Tells a word that is no number from one that is a bad frame: "down" gets the first
        // message, while "-1" or a number too big for a long gets the one about the range.
        const bool numeric = std::all_of(first.begin(), first.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+';
        });
        if (!parsed && !numeric)
            return bad("expected a frame number first");
        if (!parsed || e.frame < 0 || e.frame > kMaxScriptFrame)
            return bad("frame numbers run from 0 to " + std::to_string(kMaxScriptFrame) + ", not " +
                       quote_word(first));
        const std::string verb(words.next());
        if (verb.empty())
            return bad("expected an event after the frame number");
        auto finger = [&]() {
            const std::string_view word = words.next();
            if (word.empty())
                return bad(verb + (verb == "up" ? " needs a finger id"
                                                : " needs a finger id and a pixel position x y"));
            if (!parse_integer(word, e.finger) || e.finger < 0 || e.finger > kMaxScriptFinger)
                return bad("finger ids run from 0 to " + std::to_string(kMaxScriptFinger) +
                           ", not " + quote_word(word));
            return true;
        };
        auto coordinate = [&](float& out) {
            const std::string_view word = words.next();
            if (word.empty())
                return bad(verb + " needs a finger id and a pixel position x y");
            // from_chars also reads "inf" and "nan", so the finite test is needed; a NaN would
            // slip past the comparison with the limit.
            if (!parse_float(word, out) || !std::isfinite(out) ||
                std::fabs(out) > kMaxScriptCoordinate)
                return bad("positions are finite pixels from -1000000 to 1000000, not " +
                           quote_word(word));
            return true;
        };
        if (verb == "down" || verb == "move") {
            e.kind = verb == "down" ? Event::Kind::Down : Event::Kind::Move;
            // && fixes the order in which the words are taken: finger, x, then y. The first one
            // that fails has already set the error.
            if (!finger() || !coordinate(e.position.x) || !coordinate(e.position.y))
                return false;
        } else if (verb == "up") {
            e.kind = Event::Kind::Up;
            if (!finger())
                return false;
        } else if (verb == "key" || verb == "press" || verb == "release") {
            // The three differ only in who lets go: apply() releases a "key" by itself at the next
            // call, while a "press" holds until something releases it.
            e.kind = verb == "key"     ? Event::Kind::Key
                     : verb == "press" ? Event::Kind::Press
                                       : Event::Kind::Release;
            std::string name(words.next());
            if (name.empty())
                return bad(verb + " needs a key name");
            // Only ASCII is lowered, so "Escape" matches "escape" while other bytes stay as
            // written for the error message.
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
                return c < 128 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
            });
            e.key = key_code_from_name(name);
            if (e.key < 0)
                return bad("unknown key " + quote_word(name));
        } else if (verb == "screen") {
            e.kind = Event::Kind::Screen;
            // Width and height travel in the event's position. Whole numbers up to 16384 are exact
            // in a float, so apply() and line_of() get the same pixels back.
            for (float* size : {&e.position.x, &e.position.y}) {
                const std::string_view word = words.next();
                int pixels = 0;
                if (word.empty() || !parse_integer(word, pixels) || pixels < 1 ||
                    pixels > kMaxScriptScreen)
                    return bad("screen takes a width and a height in whole pixels from 1 to " +
                               std::to_string(kMaxScriptScreen) +
                               (word.empty() ? std::string() : ", not " + quote_word(word)));
                *size = static_cast<float>(pixels);
            }
        } else if (verb == "dt") {
            const std::string_view word = words.next();
            float seconds = 0.0f;
            // Written as !(seconds > 0) so that zero and negative times are both refused; a time
            // such as 0.5 is over the 1/3 s limit.
            if (word.empty() || !parse_float(word, seconds) || !std::isfinite(seconds) ||
                !(seconds > 0.0f) || seconds > Time::kMaxFrameTime)
                return bad("dt takes a frame time in seconds above 0 and at most 1/3" +
                           (word.empty() ? std::string() : ", not " + quote_word(word)));
            // Frame times go to a list of their own and leave the loop by continue, past the
            // shared check for extra words, so it is made here.
            if (const std::string_view extra = words.next(); !extra.empty())
                return bad("unexpected " + quote_word(extra));
            frameTimes.push_back({e.frame, seconds});
            lastFrame = std::max(lastFrame, e.frame);
            continue;
        } else if (verb == "pause") {
            e.kind = Event::Kind::Pause;
        } else if (verb == "resume") {
            e.kind = Event::Kind::Resume;
        } else if (verb == "tap") {
            e.kind = Event::Kind::Tap;
            e.name = std::string(words.rest());
            if (e.name.empty())
                return bad("tap needs an object name");
        } else {
            return bad("unknown event " + quote_word(verb));
        }
        if (const std::string_view extra = words.next(); !extra.empty())
            return bad("unexpected " + quote_word(extra));
        // Lines may come in any order of frames, so the highest one is kept rather than the
        // latest.
        lastFrame = std::max(lastFrame, e.frame);
        events.push_back(std::move(e));
    }
    // Frames count from 0, so a cut record whose highest frame is 3599 played 3600. One with no
    // usable line has lastFrame at -1 and gets 0.
    const bool cutShort = record && !frames;
    if (cutShort)
        frames = lastFrame + 1;
    // Must be stable: events of one frame are applied in the order they were written, and a down
    // and an up that changed places would mean something else. apply() needs the order by frame
    // for its cursor.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    std::stable_sort(frameTimes.begin(), frameTimes.end(),
                     [](const FrameTime& a, const FrameTime& b) { return a.frame < b.frame; });
    events_ = std::move(events);
    frameTimes_ = std::move(frameTimes);
    scene_ = std::move(scene);
    seed_ = seed;
    frames_ = frames;
    cutShort_ = cutShort;
    return true;
}

void InputScript::assign(std::vector<Event> events) {
    // Sorted as in parse(), since apply() walks this list the same way. With the frame times gone,
    // frame_time() gives `otherwise` for every frame.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    events_ = std::move(events);
    frameTimes_.clear();
    keysToRelease_.clear();
    tapFingersToRelease_.clear();
    next_ = 0;
}

// Needs the list sorted by frame, as parse() leaves it. With dt lines at 0 and 100, frame 99 takes
// the first and frame 100 the second.
float InputScript::frame_time(long frame, float otherwise) const {
    // The last line at or before the frame (of several at one frame, the last written).
    const auto after = std::upper_bound(frameTimes_.begin(), frameTimes_.end(), frame,
                                        [](long f, const FrameTime& t) { return f < t.frame; });
    return after == frameTimes_.begin() ? otherwise : std::prev(after)->seconds;
}

// Stamps the line with the frame passed in, not with e.frame, so an event can be written at
// another frame than its own. No line end is added.
std::string InputScript::line_of(long frame, const Event& e) {
    const std::string n = std::to_string(frame);
    switch (e.kind) {
        case Event::Kind::Down:
        case Event::Kind::Move:
            return n + (e.kind == Event::Kind::Down ? " down " : " move ") +
                   std::to_string(e.finger) + " " + float_text(e.position.x) + " " +
                   float_text(e.position.y);
        case Event::Kind::Up:
            return n + " up " + std::to_string(e.finger);
        case Event::Kind::Key:
        case Event::Kind::Press:
        case Event::Kind::Release: {
            const std::string name = key_name(e.key);
            if (name.empty())
                return "";
            const char* verb = e.kind == Event::Kind::Key     ? " key "
                               : e.kind == Event::Kind::Press ? " press "
                                                              : " release ";
            return n + verb + name;
        }
        case Event::Kind::Pause:
            return n + " pause";
        case Event::Kind::Resume:
            return n + " resume";
        case Event::Kind::Tap:
            return n + " tap " + e.name;
        case Event::Kind::Screen:
            return n + " screen " + std::to_string(static_cast<int>(e.position.x)) + " " +
                   std::to_string(static_cast<int>(e.position.y));
        case Event::Kind::Release_All:
            return "";
    }
    return "";
}

// The counterpart of parse()'s dt branch: frame 12 and 0.25 give "12 dt 0.25".
std::string InputScript::frame_time_line(long frame, float seconds) {
    return std::to_string(frame) + " dt " + float_text(seconds);
}

// Finger ids used for taps: above every scripted finger, one per tap line.
constexpr int kTapFingerBase = kMaxScriptFinger + 1;

namespace {
// The script's own lists outlive the stage it plays into.
void push_outside(std::vector<int>& list, int value) {
    stage_memory::Outside outside;
    list.push_back(value);
}
}  // namespace

// Meant to be called once for each frame: a second call for the same frame would already let go of
// the keys and taps the first one pressed.
void InputScript::apply(long frame, World& world) {
    InputState& input = world.input();
    InputJournal* journal = world.service<InputJournal>();
    auto note = [journal](Event e) {
        if (journal)
            journal->add(std::move(e));
    };
    // Releases come before this frame's events, so "key o" at frames 50 and 51 goes down, up and
    // down again. They are noted because the journal was given a Press, which does not end by
    // itself.
    for (int code : keysToRelease_) {
        input.release_key(code);
        Event released;
        released.kind = Event::Kind::Release;
        released.key = code;
        note(std::move(released));
    }
    keysToRelease_.clear();
    // These lifts are not noted: the journal holds the tap itself, and playing that brings its own
    // lift.
    for (int finger : tapFingersToRelease_)
        input.touch_up(finger);
    tapFingersToRelease_.clear();

    // Events of frames that were passed over are dropped, not played late: after apply(5),
    // apply(8) skips those of 6 and 7.
    while (next_ < events_.size() && events_[next_].frame < frame)
        ++next_;  // missed frames
    for (; next_ < events_.size() && events_[next_].frame == frame; ++next_) {
        const Event& e = events_[next_];
        if (e.kind == Event::Kind::Key) {
            // Noted as what it does: the key goes down now and up at the next frame.
            Event pressed = e;
            pressed.kind = Event::Kind::Press;
            note(std::move(pressed));
        } else {
            // Noted before it takes effect, so a tap is in the journal by name even if its control
            // is not found below.
            note(e);
        }
        switch (e.kind) {
            case Event::Kind::Down:
                input.touch_down(e.finger, e.position);
                break;
            case Event::Kind::Move:
                input.touch_move(e.finger, e.position);
                break;
            case Event::Kind::Up:
                input.touch_up(e.finger);
                break;
            case Event::Kind::Key:
                input.press_key(e.key);
                push_outside(keysToRelease_, e.key);
                break;
            case Event::Kind::Press:
                input.press_key(e.key);
                break;
            case Event::Kind::Release:
                input.release_key(e.key);
                break;
            case Event::Kind::Screen:
                input.screen_width = static_cast<int>(e.position.x);
                input.screen_height = static_cast<int>(e.position.y);
                break;
            case Event::Kind::Release_All:
                input.cancel_touches();
                // The waiting lists are emptied along with the touches and keys; otherwise the
                // next call would lift fingers and note key releases that are already done.
                tapFingersToRelease_.clear();
                for (int code = 0; code < keys::Count; ++code)
                    input.release_key(code);
                keysToRelease_.clear();
                break;
            case Event::Kind::Pause:
                // As when the platform sends the game away: held fingers are let go.
                input.cancel_touches();
                // Only taps are forgotten here. A key pressed by a "key" line stays in
                // keysToRelease_ and still goes up at the next call.
                tapFingersToRelease_.clear();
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
                    // Said once a name: a script may tap a missing control without end.
                    if (std::find(missingTaps_.begin(), missingTaps_.end(), e.name) ==
                        missingTaps_.end()) {
                        stage_memory::Outside outside;
                        missingTaps_.push_back(e.name);
                        log("input script line {}: no active control named '{}' to tap (said "
                            "once for each name)",
                            e.line, e.name);
                    }
                    // Leaves the switch with no finger down and nothing to lift later; the events
                    // after it still play.
                    break;
                }
                // The event's index makes the id unique, so two taps in one frame never share a
                // finger: the event at index 2 gets 1000 + 2 = 1002.
                const int finger = kTapFingerBase + static_cast<int>(next_);
                input.touch_down(finger, centre);
                push_outside(tapFingersToRelease_, finger);
                break;
            }
        }
    }
}

}  // namespace eng
