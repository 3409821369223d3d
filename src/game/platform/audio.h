// Reaching the sound output from components: the mixer (exposed dB parameters "Master",
// "BGM", "SFX") and the audio device. A null device that records plays is installed on first
// use; the window front end installs a real one.
#pragma once

#include <memory>

#include "engine/audio/mixer_device.h"
#include "engine/core/engine.h"

namespace Game::Platform {

void InstallAudio(Engine::Engine& engine, std::shared_ptr<Engine::AudioDevice> device);
Engine::AudioMixer& Mixer();
Engine::AudioDevice& AudioOut();
// The null device when it is the one installed (tests read its records), else null.
Engine::NullAudioDevice* NullAudio();

}  // namespace Game::Platform
