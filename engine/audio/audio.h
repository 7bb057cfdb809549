#pragma once
// Sound over SDL2_mixer: clips, audio sources and the mixer.
//
// The sound device is one per process (SDL_mixer has one): it opens with the first Mixer and
// closes when the last one goes. Headless runs always use SDL's dummy driver. A presented run
// tries the sound servers and cards the machine has (PipeWire, PulseAudio, ALSA; a driver
// named in SDL_AUDIODRIVER instead, if set) and otherwise plays silently on the dummy driver,
// saying so in one log line, so nothing fails without sound hardware.
//
// Clips belong to the content library they were read from and go with it; a clip's samples
// are decoded for the device while it is open, and freed before it closes or when the clip's
// library goes (the channels playing them stop first).
//
// Volume of a playing sound = master listener volume (0..1) x its group's volume (from
// decibels: 0 dB is 1, -80 dB is silent) x the source's volume x the one-shot's scale, set
// on its SDL_mixer channel (Mix_Volume). SDL_mixer has no group volume, so the mixer keeps a
// table of which group and which source each channel plays for, and sets every channel of a
// group when the group's volume or the master volume changes, and each frame.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/io/registry.h"

namespace eng {

class AudioDevice;
class ContentLibrary;

// A sound from sounds/NAME.wav of a content library (its content folder, else its generated
// folder), read once per library and freed with it. Scene value: NAME.
class AudioClip {
public:
    AudioClip() = default;
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    std::string name;
    std::string path;
    float length = 0.0f;  // seconds

    // Whether the samples are decoded for the sound device, decoding them now if the device
    // is open; false without a device or when SDL_mixer cannot use the file.
    bool ready() const;
    // Whether they are decoded, without decoding.
    bool loaded() const { return samples_ != nullptr; }

private:
    friend class AudioDevice;
    struct Samples;  // the device's copy, private to the sound module
    mutable Samples* samples_ = nullptr;
    mutable bool failed_ = false;
};

// The clip in a WAV file below a content library (`relative` such as "sounds/launch.wav"),
// cached in that library; none with an error text when no such file is usable.
const AudioClip* load_audio_clip(ContentLibrary& content, const std::string& relative,
                                 std::string& error);

class AudioSource;

class Mixer : public System {
public:
    // headless: always SDL's dummy driver.
    explicit Mixer(bool headless = true);
    ~Mixer() override;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // The SDL audio driver in use ("dummy" without a device), empty if even that failed.
    const std::string& driver() const;

    // Exposed parameters: each group's volume in decibels, by the group's name ("BGM",
    // "Sound"). False for an unknown name or a non-finite value. Values are kept within
    // [-80, 20] dB.
    bool set_float(const std::string& name, float decibels);
    bool get_float(const std::string& name, float& decibels) const;

    // Master listener volume, 0..1 (values outside are clamped, non-finite ones refused).
    void set_master_volume(float volume);
    float master_volume() const { return master_; }

    // The groups a source may send to; "" sends to none (master volume only).
    static const std::vector<std::string>& group_names();
    static bool is_group(const std::string& name);

    // Plays a clip on a free channel for a source (as its main clip, or as a one-shot); the
    // channel number, or -1 (no device, no free channel, an unreadable clip).
    int play(AudioSource& source, const AudioClip& clip, bool loop, float volumeScale,
             bool mainClip);
    // Stops the channels of a source: all, or only its main clip (not its one-shots).
    void stop(const AudioSource& source, bool oneShotsToo);
    // Stops everything this mixer plays (a stage put back as it was some seconds ago).
    void stop_all();
    bool is_playing(const AudioSource& source) const;  // its main clip
    // True while a channel plays `clip` for the source (as its main clip or a one-shot).
    bool is_playing(const AudioSource& source, const AudioClip& clip) const;

    // Re-applies every channel's volume; stops channels whose source is gone or inactive.
    void begin_frame() override;

    // Channel volume (0..128) the mixer sets for a group and source volume now.
    int channel_volume(const std::string& group, float sourceVolume,
                       float volumeScale = 1.0f) const;

    // SDL_mixer channels there are (0 without a device).
    static int channel_count();
    // The volume SDL_mixer holds for a channel now (0..128), -1 without a device.
    static int sdl_channel_volume(int channel);
    static bool channel_playing(int channel);

private:
    int volume_of(int group, float sourceVolume, float volumeScale) const;
    void apply_channel(int channel);
    float groupDb_[2] = {0.0f, 0.0f};
    float master_ = 1.0f;
};

// Plays clips. Without a Mixer in the world it stays silent.
class AudioSource : public Component {
public:
    const AudioClip* clip = nullptr;
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = true;
    std::string outputGroup;  // "BGM", "Sound" or "" (none)

    void play();                                                       // the clip, from the start
    void stop();                                                       // the clip (one-shots go on)
    void play_one_shot(const AudioClip* c, float volumeScale = 1.0f);  // over whatever plays
    bool is_playing() const;

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

    template <class D>
    static void describe(D& d) {
        d.field("clip", &AudioSource::clip);
        d.field("volume", &AudioSource::volume);
        d.field("loop", &AudioSource::loop);
        d.field("playOnAwake", &AudioSource::playOnAwake);
        d.field("outputGroup", &AudioSource::outputGroup);
    }

private:
    Mixer* mixer() const;
};

// Scene values: a clip by name; a mixer reference ("Main", the world's mixer).
template <>
struct FieldCodec<const AudioClip*> {
    static std::string read(const Json& j, const AudioClip*& out, LoadContext& ctx);
};
template <>
struct FieldCodec<Mixer*> {
    static std::string read(const Json& j, Mixer*& out, LoadContext& ctx);
};

}  // namespace eng
