/*
 * Plays WAV clips through one process-wide SDL_mixer device that Mixers share by a use count. A
 * source asks its world's Mixer to play; the Mixer gets the clip's samples from the device, takes
 * an idle channel and records in that channel's ChannelInfo who plays there. Stops, volume changes
 * and begin_frame find their channels by scanning that table and leave other Mixers' entries
 * alone. Reading a clip and decoding it for the device are separate steps: load_audio_clip needs
 * no device, while the samples are made on first use and freed before the device closes.
 */
#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/audio/audio_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/stage_memory.h"
#include "engine/io/content.h"
#include "engine/io/files.h"

namespace eng {

namespace {

// Shared by all Mixers of the process: with 64 sounds playing, Mixer::play drops the next one and
// returns -1.
constexpr int kChannels = 64;
// A group at this level counts as silent in volume_of, not merely as very quiet.
constexpr float kMinDb = -80.0f;
constexpr float kMaxDb = 20.0f;

// Who plays on one SDL channel. A default-constructed record means nobody, so releasing a channel
// is assigning ChannelInfo{}. A record can outlast its sound until begin_frame clears it or play
// reuses the channel, so readers that need to know about sound also ask Mix_Playing.
struct ChannelInfo {
    const Mixer* mixer = nullptr;
    Ref<AudioSource> source;
    // Not owned. AudioDevice::unload resets the records of channels that last played the clip's
    // samples, so this does not dangle once the clip is destroyed.
    const AudioClip* clip = nullptr;
    // Index into Mixer::groupDb_, or -1 for no group, which leaves the group factor out of the
    // volume.
    int group = -1;
    float scale = 1.0f;
    // True for a sound started by AudioSource::play, false for a one-shot; it decides what a plain
    // stop reaches and what is_playing(source) reports.
    bool mainClip = false;
};

// The error_code overload makes an unreadable path count as absent instead of throwing.
bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The SDL audio drivers worth trying on this machine, best first: a sound server only when
// its socket is there, ALSA only when there is a PCM device. Asking SDL to try a driver whose
// server or card is absent makes the client libraries print their own complaints on stderr
// (libasound through its error handler), so those are never tried.
std::vector<std::string> present_drivers() {
    std::vector<std::string> drivers;
    const std::string runtime = env("XDG_RUNTIME_DIR");
    // With XDG_RUNTIME_DIR=/run/user/1000 and no PipeWire variables set, the socket looked for is
    // /run/user/1000/pipewire-0. An absolute PIPEWIRE_REMOTE is used as it stands and needs no
    // directory.
    const std::string pipewireDir =
        env("PIPEWIRE_RUNTIME_DIR").empty() ? runtime : env("PIPEWIRE_RUNTIME_DIR");
    const std::string remote =
        env("PIPEWIRE_REMOTE").empty() ? "pipewire-0" : env("PIPEWIRE_REMOTE");
    // The default name keeps `remote` non-empty, which front() requires.
    const std::string socket = remote.front() == '/' ? remote : pipewireDir + "/" + remote;
    if ((remote.front() == '/' || !pipewireDir.empty()) && exists(socket))
        drivers.push_back("pipewire");
    // A PULSE_SERVER setting may name a server that has no local socket, so it is taken without
    // looking for one.
    if (!env("PULSE_SERVER").empty() || (!runtime.empty() && exists(runtime + "/pulse/native")))
        drivers.push_back("pulseaudio");
    std::error_code ec;
    // A missing /dev/snd sets `ec` and the loop body never runs. Names look like pcmC0D0p for
    // playback and pcmC0D0c for capture, so a machine with only a microphone does not get ALSA.
    for (std::filesystem::directory_iterator it("/dev/snd", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.starts_with("pcmC") && file.ends_with('p')) {  // a playback device
            drivers.push_back("alsa");
            break;
        }
    }
    return drivers;
}

}  // namespace

// The samples SDL_mixer decoded for the open device.
struct AudioClip::Samples {
    Mix_Chunk* chunk = nullptr;
};

// The process's sound device and its channels. SDL_mixer is process-wide, so is this; it is
// open while at least one Mixer exists, and it knows every clip decoded for it so that none
// is freed after the device has closed.
class AudioDevice {
public:
    static AudioDevice& get() {
        // Never destroyed: clips of a library that outlives the statics still find it.
        static AudioDevice& d = *new AudioDevice;
        return d;
    }

    bool open() const { return open_; }
    const std::string& driver() const { return driver_; }
    std::vector<ChannelInfo>& channels() { return channels_; }

    // Only the call that raises the count from 0 opens the device, so `headless` has no effect on
    // later Mixers: one asking for real sound while a headless one lives shares the dummy driver.
    // The count rises even when opening fails, which keeps it paired with release().
    void acquire(bool headless) {
        if (users_++ == 0)
            open_device(headless);
    }

    void release() {
        if (users_ > 0 && --users_ == 0)
            close_device();
    }

    // The clip's samples in the device's format, decoded on first request and kept in the clip;
    // null when they cannot be had. The first play of a clip therefore pays for a file read and a
    // decode, unless AudioClip::ready() was called earlier.
    Mix_Chunk* chunk(const AudioClip& clip) {
        if (clip.samples_)
            return clip.samples_->chunk;
        stage_memory::Outside outside;  // decoded once for the device, whatever stage asks
        if (clip.failed_ || !open_)
            return nullptr;
        std::string bytes, error;
        Mix_Chunk* c = nullptr;
        if (read_regular_file(clip.path, kMaxContentFileBytes, bytes, error)) {
            // The final 1 makes SDL_mixer close the memory stream, on failure too. The chunk holds
            // its own converted samples, so `bytes` may go when this function returns.
            c = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
            if (!c)
                error = Mix_GetError();
        }
        if (!c) {
            clip.failed_ = true;
            log("Sound '{}' could not be loaded from {} ({})", clip.name, clip.path, error);
            return nullptr;
        }
        clip.samples_ = new AudioClip::Samples{c};
        // Registered together with samples_ being set: close_device relies on everything in
        // decoded_ having samples.
        decoded_.push_back(&clip);
        return c;
    }

    // Stops whatever plays the clip's samples and frees them.
    void unload(const AudioClip& clip) {
        if (!clip.samples_)
            return;
        Mix_Chunk* c = clip.samples_->chunk;
        // Channels are halted before the chunk is freed, since the mixing thread could otherwise
        // read freed samples. This covers channels of all Mixers, because they share the one
        // chunk.
        for (int ch = 0; ch < static_cast<int>(channels_.size()); ++ch) {
            if (Mix_GetChunk(ch) == c) {
                Mix_HaltChannel(ch);
                channels_[ch] = ChannelInfo{};
            }
        }
        Mix_FreeChunk(c);
        delete clip.samples_;
        clip.samples_ = nullptr;
        std::erase(decoded_, &clip);
    }

private:
    AudioDevice() = default;

    // Opens SDL's audio with one driver, or with its own choice (SDL_AUDIODRIVER) for none.
    static bool open_with(const char* driverName) {
        // Override priority lets this name win over the environment variable; resetting the hint
        // gives the choice back to the environment or to SDL.
        if (driverName)
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driverName, SDL_HINT_OVERRIDE);
        else
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        // 44.1 kHz stereo with 1024 sample frames per buffer, about 23 ms of sound. On failure the
        // subsystem is shut again, so the next attempt initialises it afresh with another driver.
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    }

    // Tries real drivers unless headless, then falls back to the dummy one, which also counts as
    // open. If that fails too, channels_ stays empty and the loops over it do nothing.
    void open_device(bool headless) {
        std::string why;
        if (!headless && !env("SDL_AUDIODRIVER").empty()) {
            // The player named a driver: no guessing.
            if (!(open_ = open_with(nullptr)))
                why = SDL_GetError();
        } else if (!headless) {
            const std::vector<std::string> drivers = present_drivers();
            for (const std::string& name : drivers) {
                if ((open_ = open_with(name.c_str())))
                    break;
                // Collects the reason for each failed driver, such as "pipewire: ...; alsa: ...",
                // for the single log line below.
                why += (why.empty() ? "" : "; ") + name + ": " + SDL_GetError();
            }
            if (drivers.empty())
                why = "no sound server or card found";
        }
        if (!open_) {
            open_ = open_with("dummy");
            if (open_ && !headless)
                log("No sound device ({}); sound is silent on SDL's dummy driver", why);
        }
        if (!open_) {
            log("Sound is off: even SDL's dummy audio driver did not open ({})", SDL_GetError());
            return;
        }
        const char* name = SDL_GetCurrentAudioDriver();
        driver_ = name ? name : "";
        Mix_AllocateChannels(kChannels);
        channels_.assign(kChannels, ChannelInfo{});
    }

    // The order matters: unload scans channels_ and calls SDL_mixer, so the clips go before the
    // table is cleared and before the audio is closed.
    void close_device() {
        if (!open_)
            return;
        Mix_HaltChannel(-1);
        // unload erases the clip from decoded_, which is what ends this loop.
        while (!decoded_.empty())
            unload(*decoded_.back());
        // A clip that could not be decoded for this device may work on the next one.
        channels_.clear();
        driver_.clear();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        open_ = false;
    }

    int users_ = 0;
    // True on the dummy driver as well, so it means that SDL_mixer is usable, not that anything
    // can be heard.
    bool open_ = false;
    std::string driver_;
    // Indexed by SDL_mixer channel number; kChannels entries while the device is open, none
    // otherwise.
    std::vector<ChannelInfo> channels_;
    std::vector<const AudioClip*> decoded_;
};

namespace {

AudioDevice& device() {
    return AudioDevice::get();
}

// Position of the name in group_names(), which is also its index in groupDb_: "BGM" is 0 and
// "Sound" is 1. A new group name needs a larger groupDb_ as well.
int group_index(const std::string& name) {
    const auto& names = Mixer::group_names();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// A library's clips, by path below it; freed with the library.
struct ClipCache {
    // Held by pointer, so the clip addresses handed out stay valid as the map grows.
    std::map<std::string, std::unique_ptr<AudioClip>> clips;
};

}  // namespace

// ---- clips ----

AudioClip::~AudioClip() {
    device().unload(*this);
}

bool AudioClip::ready() const {
    return device().chunk(*this) != nullptr;
}

// Looks in the library's cache first, then reads and parses the file once to prove it is a usable
// WAV and to measure it. Failures are not cached, so a later call looks for the file again.
const AudioClip* load_audio_clip(ContentLibrary& content, const std::string& relative,
                                 std::string& error) {
    stage_memory::Outside outside;  // the content library's clips outlive the stage
    ClipCache& cache = content.assets<ClipCache>();
    if (auto it = cache.clips.find(relative); it != cache.clips.end())
        return it->second.get();
    const std::string path = content.find_file(relative);
    if (path.empty()) {
        error = "no sound file " + relative + " in " + content.root() +
                (content.generated_root().empty() ? "" : " or " + content.generated_root());
        return nullptr;
    }
    std::string bytes;
    if (!read_regular_file(path, kMaxContentFileBytes, bytes, error))
        return nullptr;
    SDL_AudioSpec wav;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // SDL parses the WAV without an audio device, so a clip's length is known even when sound is
    // off. Only the format and byte count are kept.
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, &wav,
                        &buffer, &length)) {
        error = "cannot read sound " + path + " (" + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_FreeWAV(buffer);
    auto clip = std::make_unique<AudioClip>();
    const size_t slash = path.find_last_of('/');
    // ".../sounds/launch.wav" gives "launch"; only the last extension is cut, so "a.b.wav" gives
    // "a.b".
    clip->name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (const size_t dot = clip->name.rfind('.'); dot != std::string::npos)
        clip->name.resize(dot);
    clip->path = path;
    // SDL_AUDIO_BITSIZE is in bits. 16-bit stereo at 44100 Hz is 44100 x 2 x 2 = 176400 bytes a
    // second, so 352800 bytes last 2 seconds.
    const double bytesPerSecond =
        static_cast<double>(wav.freq) * wav.channels * (SDL_AUDIO_BITSIZE(wav.format) / 8);
    clip->length = bytesPerSecond > 0 ? static_cast<float>(length / bytesPerSecond) : 0.0f;
    return (cache.clips[relative] = std::move(clip)).get();
}

// ---- mixer ----

Mixer::Mixer(bool headless) {
    device().acquire(headless);
}

// Its own channels are cleared before release(), which may close the device; other Mixers go on
// playing.
Mixer::~Mixer() {
    std::vector<ChannelInfo>& channels = device().channels();
    for (int c = 0; c < static_cast<int>(channels.size()); ++c) {
        if (channels[c].mixer != this)
            continue;
        Mix_HaltChannel(c);
        channels[c] = ChannelInfo{};
    }
    device().release();
}

const std::string& Mixer::driver() const {
    return device().driver();
}

int Mixer::channel_count() {
    return device().open() ? static_cast<int>(device().channels().size()) : 0;
}

// The range check also keeps out -1, which SDL_mixer takes to mean all channels.
int Mixer::sdl_channel_volume(int channel) {
    if (!device().open() || channel < 0 || channel >= channel_count())
        return -1;
    // A volume of -1 only queries.
    return Mix_Volume(channel, -1);
}

bool Mixer::channel_playing(int channel) {
    return device().open() && channel >= 0 && channel < channel_count() && Mix_Playing(channel);
}

const std::vector<std::string>& Mixer::group_names() {
    static const std::vector<std::string> names = [] {
        stage_memory::Outside outside;  // made once for the process, whichever stage asks first
        return std::vector<std::string>{"BGM", "Sound"};
    }();
    return names;
}

bool Mixer::is_group(const std::string& name) {
    return group_index(name) >= 0;
}

bool Mixer::set_float(const std::string& name, float decibels) {
    const int g = group_index(name);
    if (g < 0) {
        log("Mixer: no exposed parameter '{}'", name);
        return false;
    }
    // std::clamp passes NaN through, so it must be refused before it is stored.
    if (!std::isfinite(decibels)) {
        log("Mixer: refused a non-finite value for '{}'", name);
        return false;
    }
    groupDb_[g] = std::clamp(decibels, kMinDb, kMaxDb);
    for (int c = 0; c < channel_count(); ++c)
        apply_channel(c);
    return true;
}

bool Mixer::get_float(const std::string& name, float& decibels) const {
    const int g = group_index(name);
    if (g < 0)
        return false;
    decibels = groupDb_[g];
    return true;
}

void Mixer::set_master_volume(float volume) {
    if (!std::isfinite(volume)) {
        log("Mixer: refused a non-finite master volume");
        return;
    }
    master_ = std::clamp(volume, 0.0f, 1.0f);
    for (int c = 0; c < channel_count(); ++c)
        apply_channel(c);
}

// Multiplies the gains and scales the result to SDL_mixer's 0..128. With master 1, a group at -20
// dB (gain 0.1) and source volume 0.5, the product 0.05 gives 6.4, rounded to 6. A group at +20 dB
// has gain 10 and can lift a quiet source, 0.05 becoming 0.5 and so 64, but the product is capped
// at 1. Non-finite source volumes or scales give silence.
int Mixer::volume_of(int group, float sourceVolume, float volumeScale) const {
    float v = master_;
    if (group >= 0)
        v *= groupDb_[group] <= kMinDb ? 0.0f : std::pow(10.0f, groupDb_[group] / 20.0f);
    v *= std::isfinite(sourceVolume) ? std::clamp(sourceVolume, 0.0f, 1.0f) : 0.0f;
    v *= std::isfinite(volumeScale) ? std::clamp(volumeScale, 0.0f, 1.0f) : 0.0f;
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

int Mixer::channel_volume(const std::string& group, float sourceVolume, float volumeScale) const {
    return volume_of(group_index(group), sourceVolume, volumeScale);
}

// Sets the volume of one of this Mixer's channels from current values. It can also stop sound: a
// channel whose source no longer exists is halted and released here, so a mere volume change may
// free channels. The index must lie within the table.
void Mixer::apply_channel(int channel) {
    ChannelInfo& info = device().channels()[channel];
    if (info.mixer != this)
        return;
    const AudioSource* s = info.source.get();
    if (!s) {
        Mix_HaltChannel(channel);
        info = ChannelInfo{};
        return;
    }
    Mix_Volume(channel, volume_of(info.group, s->volume, info.scale));
}

// Starts a clip on the lowest idle channel, whichever Mixer used it last. It does not stop what
// the source already plays; AudioSource::play does that first.
int Mixer::play(AudioSource& source, const AudioClip& clip, bool loop, float volumeScale,
                bool mainClip) {
    AudioDevice& d = device();
    if (!d.open())
        return -1;
    Mix_Chunk* chunk = d.chunk(clip);
    if (!chunk)
        return -1;
    int channel = -1;
    for (int c = 0; c < static_cast<int>(d.channels().size()); ++c) {
        if (!Mix_Playing(c)) {
            channel = c;
            break;
        }
    }
    if (channel < 0)
        return -1;  // every channel busy: the sound is dropped
    // The record is filled before apply_channel, which ignores channels not marked as this
    // Mixer's.
    ChannelInfo& info = d.channels()[channel];
    info.mixer = this;
    info.source.reset(&source);
    info.clip = &clip;
    info.group = group_index(source.outputGroup);
    info.scale = volumeScale;
    info.mainClip = mainClip;
    apply_channel(channel);  // the volume is right from the first sample
    // SDL_mixer counts repeats: -1 loops without end and 0 plays once.
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        info = ChannelInfo{};
        return -1;
    }
    return channel;
}

// Main-clip channels stop in either case; `oneShotsToo` widens this to the rest of the source's
// channels.
void Mixer::stop(const AudioSource& source, bool oneShotsToo) {
    AudioDevice& d = device();
    for (int c = 0; c < static_cast<int>(d.channels().size()); ++c) {
        ChannelInfo& info = d.channels()[c];
        if (info.mixer != this || info.source.get() != &source)
            continue;
        if (!info.mainClip && !oneShotsToo)
            continue;
        Mix_HaltChannel(c);
        info = ChannelInfo{};
    }
}

// Mix_Playing is needed besides the record, which stays in place for a while after the sound has
// ended.
bool Mixer::is_playing(const AudioSource& source) const {
    AudioDevice& d = device();
    for (int c = 0; c < static_cast<int>(d.channels().size()); ++c) {
        const ChannelInfo& info = d.channels()[c];
        if (info.mixer == this && info.mainClip && info.source.get() == &source && Mix_Playing(c))
            return true;
    }
    return false;
}

bool Mixer::is_playing(const AudioSource& source, const AudioClip& clip) const {
    AudioDevice& d = device();
    for (int c = 0; c < static_cast<int>(d.channels().size()); ++c) {
        const ChannelInfo& info = d.channels()[c];
        if (info.mixer == this && info.clip == &clip && info.source.get() == &source &&
            Mix_Playing(c))
            return true;
    }
    return false;
}

void Mixer::stop_all() {
    AudioDevice& d = device();
    for (int c = 0; c < static_cast<int>(d.channels().size()); ++c) {
        ChannelInfo& info = d.channels()[c];
        if (info.mixer != this)
            continue;
        Mix_HaltChannel(c);
        info = ChannelInfo{};
    }
}

// Brings the channel table up to date: records of finished sounds are dropped, and sounds of gone
// or disabled sources are halted. AudioSource::volume is a plain field, so a change to it on a
// playing source is heard once apply_channel runs here or after a group or master volume change.
void Mixer::begin_frame() {
    AudioDevice& d = device();
    for (int c = 0; c < static_cast<int>(d.channels().size()); ++c) {
        ChannelInfo& info = d.channels()[c];
        if (info.mixer != this)
            continue;
        const AudioSource* s = info.source.get();
        if (!Mix_Playing(c)) {
            info = ChannelInfo{};
        } else if (!s || !s->is_active_and_enabled()) {
            Mix_HaltChannel(c);
            info = ChannelInfo{};
        } else {
            apply_channel(c);
        }
    }
}

// ---- sources ----

Mixer* AudioSource::mixer() const {
    return world().service<Mixer>();
}

// Restarts rather than layers: the previous main clip is stopped first, while one-shots go on.
// With no clip set, the call only stops.
void AudioSource::play() {
    Mixer* m = mixer();
    if (!m)
        return;
    m->stop(*this, false);
    if (clip)
        m->play(*this, *clip, loop, 1.0f, true);
}

void AudioSource::stop() {
    if (Mixer* m = mixer())
        m->stop(*this, false);
}

// Marked as not the main clip, so stop() leaves it running and is_playing() does not count it. It
// does end with on_disable. A scale above 1 is clamped, so it cannot make the sound louder.
void AudioSource::play_one_shot(const AudioClip* c, float volumeScale) {
    Mixer* m = mixer();
    if (m && c)
        m->play(*this, *c, false, volumeScale, false);
}

bool AudioSource::is_playing() const {
    const Mixer* m = mixer();
    return m && m->is_playing(*this);
}

// An unknown group is only reported; the source still plays, with group index -1. The clip starts
// on each call, so a source enabled again plays from the beginning.
void AudioSource::on_enable() {
    if (!outputGroup.empty() && !Mixer::is_group(outputGroup))
        log("AudioSource '{}': no mixer group '{}' (BGM or Sound); it plays at the master volume "
            "only",
            game_object().path(), outputGroup);
    if (playOnAwake && clip)
        play();
}

// One-shots stop too, unlike in stop().
void AudioSource::on_disable() {
    if (Mixer* m = mixer())
        m->stop(*this, true);
}

void AudioSource::on_destroy() {
    if (Mixer* m = mixer())
        m->stop(*this, true);
}

// ---- codecs ----

std::string FieldCodec<const AudioClip*>::read(const Json& j, const AudioClip*& out,
                                               LoadContext& ctx) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
        out = nullptr;
        return {};
    }
    if (!j.is_string())
        return "expected a sound name, found " + json_type_name(j);
    if (!ctx.content)
        return "sounds cannot be referenced here";
    const std::string name = j.get<std::string>();
    // Checked before the path is built, so a name cannot climb out of the sounds folder.
    if (!is_contained_path(name))
        return "sound name '" + name + "' must stay inside content/sounds";
    std::string error;
    out = load_audio_clip(*ctx.content, "sounds/" + name + ".wav", error);
    if (!out)
        return "sound '" + name + "': " + error;
    return {};
}

// Resolves to the world's Mixer service at the time of reading, so the Mixer must be in the world
// before a value that refers to it is read.
std::string FieldCodec<Mixer*>::read(const Json& j, Mixer*& out, LoadContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return {};
    }
    if (!j.is_string() || j.get<std::string>() != "Main")
        return "expected the mixer \"Main\", found " + json_type_name(j);
    out = ctx.world ? ctx.world->service<Mixer>() : nullptr;
    if (!out)
        return "this world has no mixer";
    return {};
}

void register_audio_components(ComponentRegistry& registry) {
    registry.add<AudioSource>("AudioSource");
}

}  // namespace eng
