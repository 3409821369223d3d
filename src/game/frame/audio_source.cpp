/*
 * Turns play requests into device plays and keeps their ids so they can be stopped later. One id
 * tracks the Play() sound, with 0 meaning none, and a list tracks the overlapping one-shots.
 */
#include "game/frame/audio_source.h"

#include <algorithm>

#include "game/platform/audio.h"

void AudioSource::Play() {
    Engine::AudioDevice& device = Game::Platform::AudioOut();
    // Stopping comes before the clip check, so Play() without a clip still silences the previous
    // sound.
    if (main_) device.Stop(main_);
    main_ = 0;
    if (!clip) return;
    Engine::AudioPlayRequest request;
    request.clip = clip;
    request.volume = volume;
    request.group = outputAudioMixerGroup;
    request.loop = loop;
    main_ = device.Play(request);
}

void AudioSource::PlayOneShot(std::shared_ptr<const Engine::AudioClip> oneShotClip,
                              float volumeScale) {
    if (!oneShotClip) return;
    Engine::AudioDevice& device = Game::Platform::AudioOut();
    // Drops the ids of finished one-shots, so the list doesn't grow with every shot.
    std::erase_if(oneShots_, [&](Engine::AudioPlayId id) { return !device.IsPlaying(id); });
    Engine::AudioPlayRequest request;
    request.clip = std::move(oneShotClip);
    request.volume = volume * volumeScale;
    request.group = outputAudioMixerGroup;
    request.oneShot = true;
    // An id of 0 means nothing was started and isn't stored.
    if (Engine::AudioPlayId id = device.Play(request)) oneShots_.push_back(id);
}

void AudioSource::Stop() {
    if (main_) Game::Platform::AudioOut().Stop(main_);
    main_ = 0;
}

bool AudioSource::isPlaying() const {
    Engine::AudioDevice& device = Game::Platform::AudioOut();
    if (main_ && device.IsPlaying(main_)) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(),
                       [&](Engine::AudioPlayId id) { return device.IsPlaying(id); });
}

// Unlike Stop(), this also cuts off one-shots still sounding.
void AudioSource::OnDestroy() {
    Engine::AudioDevice& device = Game::Platform::AudioOut();
    if (main_) device.Stop(main_);
    for (Engine::AudioPlayId id : oneShots_) device.Stop(id);
    main_ = 0;
    oneShots_.clear();
}
