// SdlAudioDevice: the engine's AudioDevice on an SDL audio output (float stereo). Plays
// overlap, loops repeat until stopped, and every voice follows its mixer group's level in dB
// (re-read each Update, so the "Master" / "BGM" / "SFX" sliders act on sounds already
// playing). SDL types stay in the .cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/mixer_device.h"

namespace Window {

class VoiceMixer;

class SdlAudioDevice final : public Engine::AudioDevice {
public:
    // Opens the default output (SDL's audio subsystem is taken for the device's lifetime).
    // Null with `error` set when there is no usable output.
    [[nodiscard]] static std::shared_ptr<SdlAudioDevice> Open(std::string& error);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    Engine::AudioPlayId Play(const Engine::AudioPlayRequest& request) override;
    void Stop(Engine::AudioPlayId id) override;
    bool IsPlaying(Engine::AudioPlayId id) const override;
    void Update(double seconds) override;

    int sampleRate() const { return rate_; }
    std::size_t ActiveCount() const;

private:
    struct Token {};

public:
    SdlAudioDevice(Token, std::uint32_t device, int rate, int channels);

private:
    std::uint32_t device_;  // SDL_AudioDeviceID
    int rate_;
    std::unique_ptr<VoiceMixer> mixer_;
};

}  // namespace Window
