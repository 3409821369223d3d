// Sound data and mixing below the components: clips, a mixer whose groups have volumes in
// decibels exposed as named float parameters, and the device interface that actually plays
// sound (a recording null device for tests and headless runs; the window front end supplies a
// real one).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// An immutable sound. `samples` may be empty (a clip known only by name and length, as in
// headless runs); when present they are mono floats in [-1, 1] at `sampleRate` Hz.
struct AudioClip {
    std::string name;
    double lengthSeconds = 0.0;
    int sampleRate = 0;
    std::vector<float> samples;

    // A clip with no samples, for tests and headless scenes.
    static std::shared_ptr<const AudioClip> Silent(std::string name, double lengthSeconds);
    // A sine tone of `frequencyHz` at `amplitude` (linear), `sampleRate` Hz.
    static std::shared_ptr<const AudioClip> Tone(std::string name, double lengthSeconds,
                                                 double frequencyHz, float amplitude = 0.5f,
                                                 int sampleRate = 44100);
    // Loads a RIFF/WAVE file (PCM 8/16/24/32-bit integer or 32-bit float, any channel count,
    // mixed down to mono). Returns nullptr and sets `error` when the file cannot be used.
    static std::shared_ptr<const AudioClip> LoadWav(std::string name,
                                                    const std::filesystem::path& file,
                                                    std::string* error = nullptr);
};

// Level conversions between a linear gain (1 = unchanged) and decibels.
inline constexpr float kMinVolumeDb = -80.0f;  // treated as the bottom of every volume
inline constexpr float kMaxVolumeDb = 20.0f;
float DecibelsToLinear(float dB);      // 10^(dB/20)
float LinearToDecibels(float linear);  // 20*log10(linear); -inf for 0, NaN below 0

// One output group of a mixer. Its volume is in dB; its gain multiplies along its parent chain.
class AudioMixerGroup {
public:
    AudioMixerGroup(std::string name, std::shared_ptr<AudioMixerGroup> parent);

    const std::string& Name() const { return name_; }
    const std::shared_ptr<AudioMixerGroup>& Parent() const { return parent_; }
    float VolumeDb() const { return volumeDb_; }
    // Clamped to [kMinVolumeDb, kMaxVolumeDb]; NaN counts as kMinVolumeDb (silence).
    void SetVolumeDb(float dB);
    // Product of 10^(dB/20) over this group and all its parents.
    float LinearGain() const;

private:
    std::string name_;
    std::shared_ptr<AudioMixerGroup> parent_;
    float volumeDb_ = 0.0f;
};

// A mixer with groups and exposed float parameters. A new mixer has the groups "Master",
// "BGM" and "SFX" (BGM and SFX under Master), each at 0 dB, and exposes each group's volume as
// a parameter of the same name. Main thread only.
class AudioMixer {
public:
    explicit AudioMixer(std::string name = "MainMixer");

    const std::string& Name() const { return name_; }

    // Adds a group under `parent` (nullptr: a root) and, if `exposedParameter` is not empty,
    // exposes its volume under that name. Throws std::invalid_argument for a duplicate group or
    // parameter name.
    std::shared_ptr<AudioMixerGroup> AddGroup(std::string name,
                                              std::shared_ptr<AudioMixerGroup> parent,
                                              std::string exposedParameter = {});
    // The group named `name`, or nullptr.
    std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view name) const;

    // Sets the exposed parameter `name` to `dB` (clamped as SetVolumeDb). False, and nothing
    // changes, when no such parameter exists.
    bool SetFloat(std::string_view name, float dB);
    // Reads the exposed parameter `name` into `out`. False, leaving `out` alone, when no such
    // parameter exists.
    bool GetFloat(std::string_view name, float& out) const;

private:
    struct Exposed {
        std::string name;
        std::shared_ptr<AudioMixerGroup> group;
    };

    std::string name_;
    std::vector<std::shared_ptr<AudioMixerGroup>> groups_;
    std::vector<Exposed> exposed_;
};

// What to play: `volume` is the linear level of this play; `group` (may be null) is the output
// group whose gain applies on top.
struct AudioPlayRequest {
    std::shared_ptr<const AudioClip> clip;
    float volume = 1.0f;
    std::shared_ptr<AudioMixerGroup> group;
    bool loop = false;
    bool oneShot = false;  // a fire-and-forget play that overlaps others on the same source
};

using AudioPlayId = std::uint64_t;  // 0 is never a valid play

// The sound output. Plays overlap freely; stopping one play leaves the others alone.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Starts a play and returns its id (0 when nothing could be played, e.g. no clip).
    virtual AudioPlayId Play(const AudioPlayRequest& request) = 0;
    // Stops a play; unknown or finished ids are ignored.
    virtual void Stop(AudioPlayId id) = 0;
    // True while the play is sounding (a looping play until stopped).
    virtual bool IsPlaying(AudioPlayId id) const = 0;
    // Advances the device's clock by `seconds` of real time (finished plays end).
    virtual void Update(double seconds) = 0;
};

// Plays nothing; keeps what tests and headless runs read back: the plays still sounding, how
// many plays each clip name has had, and the last kKeptPlays plays as they were asked for. A
// non-looping play ends once Update has advanced past its clip's length and is then forgotten
// (apart from its count and its place among the kept plays), so memory and the per-frame work
// stay bounded however long a run goes on.
class NullAudioDevice final : public AudioDevice {
public:
    static constexpr std::size_t kKeptPlays = 256;

    struct PlayRecord {
        AudioPlayId id = 0;
        std::string clipName;
        float volume = 1.0f;
        std::string groupName;       // empty without a group
        float effectiveGain = 1.0f;  // volume times the group's gain at the moment of play
        bool loop = false;
        bool oneShot = false;
        double length = 0.0;
    };

    AudioPlayId Play(const AudioPlayRequest& request) override;
    void Stop(AudioPlayId id) override;
    bool IsPlaying(AudioPlayId id) const override;
    void Update(double seconds) override;

    // Plays made so far (since creation or ClearRecords).
    std::uint64_t PlaysMade() const { return made_; }
    // The play made `n`-th (0 is the first), while it is one of the last kKeptPlays; else null.
    const PlayRecord* PlayAt(std::uint64_t n) const;
    // The latest play, or null before the first.
    const PlayRecord* LastPlay() const { return made_ == 0 ? nullptr : PlayAt(made_ - 1); }
    // Plays sounding now.
    std::size_t ActiveCount() const { return active_.size(); }
    // Plays made of the clip named `clipName`.
    std::size_t CountPlays(std::string_view clipName) const;
    // Forgets the kept plays and the counts; plays that are sounding go on.
    void ClearRecords();

private:
    struct Sounding {
        AudioPlayId id = 0;
        double elapsed = 0.0;  // seconds played so far
        double length = 0.0;
        bool loop = false;
    };
    // The sounding play `id` (kept in id order), or end().
    std::vector<Sounding>::const_iterator FindSounding(AudioPlayId id) const;

    std::vector<Sounding> active_;
    std::vector<PlayRecord> kept_;  // a ring: play n is at n % kKeptPlays
    std::map<std::string, std::size_t, std::less<>> counts_;
    std::uint64_t made_ = 0;
    AudioPlayId nextId_ = 1;
};

}  // namespace Engine
