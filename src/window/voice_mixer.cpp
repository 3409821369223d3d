/*
 * Keeps the playing voices in a list, adds them into the output buffer and limits the sum. Mix is
 * called from the audio thread while the other methods serve the engine, so the mutex guards the
 * list and the state of its voices. Stop and Mix only mark a voice as done; Play and Update erase
 * marked voices.
 */
#include "window/voice_mixer.h"

#include <algorithm>
#include <cmath>

namespace Window {

// `release_` is a per-frame factor: after kReleaseSeconds of output, the limiter's distance from
// its target has shrunk to 1/e, about 37%.
VoiceMixer::VoiceMixer(int outputRate, int channels)
    : rate_(outputRate),
      channels_(channels),
      release_(std::exp(-1.0 / (kReleaseSeconds * outputRate))) {}

Engine::AudioPlayId VoiceMixer::Play(const Engine::AudioPlayRequest& request) {
    if (!request.clip) return 0;
    Voice v;
    v.clip = request.clip;
    v.group = request.group;
    v.volume = request.volume;
    v.gain = request.volume * (request.group ? request.group->LinearGain() : 1.0f);
    v.loop = request.loop;
    v.oneShot = request.oneShot;
    // A clip without samples gives Mix nothing to play through, so Update counts down its length
    // instead.
    v.silentLeft = request.clip->samples.empty() ? request.clip->lengthSeconds : 0;
    std::lock_guard lock(mutex_);
    v.id = nextId_++;
    // Finished voices go first, so they cannot push out a live one at the limit.
    std::erase_if(voices_, [](const Voice& x) { return x.done; });
    if (voices_.size() >= kMaxVoices) {
        // New voices are appended, so this finds the oldest one-shot; the oldest voice of any kind
        // goes only when there is none.
        auto victim =
            std::find_if(voices_.begin(), voices_.end(), [](const Voice& x) { return x.oneShot; });
        voices_.erase(victim != voices_.end() ? victim : voices_.begin());
    }
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void VoiceMixer::Stop(Engine::AudioPlayId id) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_)
        if (v.id == id) v.done = true;
}

bool VoiceMixer::IsPlaying(Engine::AudioPlayId id) const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(),
                       [id](const Voice& v) { return v.id == id && !v.done; });
}

std::size_t VoiceMixer::ActiveCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.done; }));
}

void VoiceMixer::Update(double seconds) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.done) continue;
        v.gain = v.volume * (v.group ? v.group->LinearGain() : 1.0f);
        if (v.clip->samples.empty() && !v.loop) {
            v.silentLeft -= seconds;
            if (v.silentLeft <= 0) v.done = true;
        }
    }
    std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

void VoiceMixer::Mix(float* out, std::size_t frames) {
    std::fill(out, out + frames * static_cast<std::size_t>(channels_), 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.done) continue;
        const std::vector<float>& s = v.clip->samples;
        if (s.empty() || v.clip->sampleRate <= 0) continue;
        // Positions count clip samples: a 22050 Hz clip on a 44100 Hz output moves 0.5 per frame.
        const double step = static_cast<double>(v.clip->sampleRate) / rate_;
        const double length = static_cast<double>(s.size());
        for (std::size_t f = 0; f < frames; ++f) {
            if (v.position >= length) {
                if (!v.loop) {
                    v.done = true;
                    break;
                }
                // The overshoot is kept: with length 100, position 100.4 continues at 0.4, so the
                // loop keeps its timing.
                v.position = std::fmod(v.position, length);
            }
            // Linear interpolation between neighbouring samples (wrapping for loops).
            const auto i = static_cast<std::size_t>(v.position);
            const float frac = static_cast<float>(v.position - static_cast<double>(i));
            const float a = s[i];
            const float b = i + 1 < s.size() ? s[i + 1] : (v.loop ? s[0] : 0.0f);
            const float sample = (a + (b - a) * frac) * v.gain;
            for (int c = 0; c < channels_; ++c) out[f * channels_ + c] += sample;
            v.position += step;
        }
    }
    for (std::size_t f = 0; f < frames; ++f) {
        float* frame = out + f * static_cast<std::size_t>(channels_);
        float peak = 0.0f;
        for (int c = 0; c < channels_; ++c) peak = std::max(peak, std::abs(frame[c]));
        // The gain drops at once when a frame is too loud, halving for a peak of twice kCeiling,
        // and recovers gradually. One gain serves all channels of a frame, which preserves their
        // balance, and it carries over between calls so that buffer borders cause no jump.
        const double target = peak > kCeiling ? kCeiling / static_cast<double>(peak) : 1.0;
        if (target < limiterGain_)
            limiterGain_ = target;
        else
            limiterGain_ = target - (target - limiterGain_) * release_;
        for (int c = 0; c < channels_; ++c)
            frame[c] = std::clamp(static_cast<float>(frame[c] * limiterGain_), -1.0f, 1.0f);
    }
}

}  // namespace Window
