// VoiceMixer: the sounding plays of the audio device and their mix into interleaved float
// frames. The main thread starts, stops and re-levels voices; the audio thread mixes. One
// mutex guards the voice list; the mix holds it only for one buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/mixer_device.h"

namespace Window {

class VoiceMixer {
public:
    // `outputRate` in Hz, `channels` 1 or 2 (a mono clip goes to every channel).
    VoiceMixer(int outputRate, int channels);

    // Starts a voice; the gain is the play's volume times its group's gain now (main thread).
    Engine::AudioPlayId Play(const Engine::AudioPlayRequest& request);
    void Stop(Engine::AudioPlayId id);
    bool IsPlaying(Engine::AudioPlayId id) const;
    // Main thread, once per frame: re-reads each voice's group gain (the mixer's dB levels
    // may have changed), advances clips that have no samples, drops finished voices.
    void Update(double seconds);
    std::size_t ActiveCount() const;

    // Audio thread: writes `frames` interleaved frames (overwriting `out`). The sum of the
    // voices goes through a peak limiter: where it would pass kCeiling, the gain drops at once
    // to what keeps the peak at the ceiling and then recovers towards 1 (time constant
    // kReleaseSeconds), so sounds piling up get quieter for a moment instead of clipping. A sum
    // that stays within the ceiling passes unchanged.
    void Mix(float* out, std::size_t frames);

    // The limiter's ceiling, about -0.5 dB below full scale, and its release time constant.
    static constexpr float kCeiling = 0.944f;
    static constexpr double kReleaseSeconds = 0.1;

    // At most this many voices sound together; a new play beyond it ends the oldest one-shot
    // (or the oldest voice).
    static constexpr std::size_t kMaxVoices = 48;

private:
    struct Voice {
        Engine::AudioPlayId id = 0;
        std::shared_ptr<const Engine::AudioClip> clip;
        std::shared_ptr<Engine::AudioMixerGroup> group;  // read on the main thread only
        float volume = 1;
        float gain = 1;         // volume x group gain, written by the main thread
        double position = 0;    // in clip samples
        double silentLeft = 0;  // seconds, for clips without samples
        bool loop = false;
        bool oneShot = false;
        bool done = false;
    };

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    Engine::AudioPlayId nextId_ = 1;
    int rate_;
    int channels_;
    // Audio thread only. In double: in float, a gain this close to 1 would stop short of it,
    // its last steps lost to rounding.
    double limiterGain_ = 1.0;
    double release_;  // the gain's gap to its target shrinks by this factor a frame
};

}  // namespace Window
