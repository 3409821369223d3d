// AudioSource: a component that plays sounds on the engine's audio device (see
// game/platform/audio.h). Play() starts its clip (stopping the source's previous play);
// PlayOneShot() starts a clip that overlaps everything else on the source, at the source's
// volume times the given scale. Its plays stop when the component is destroyed.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/mixer_device.h"
#include "engine/core/component.h"

class AudioSource : public Engine::Component {
public:
    std::shared_ptr<const Engine::AudioClip> clip;
    float volume = 1.0f;  // linear
    bool loop = false;
    std::shared_ptr<Engine::AudioMixerGroup> outputAudioMixerGroup;  // may be null

    // Plays `clip` with the source's volume, loop flag and group; a play of this source that
    // is still sounding is stopped first. Without a clip nothing plays.
    void Play();
    // Plays `oneShotClip` once at volume x volumeScale, overlapping other plays.
    void PlayOneShot(std::shared_ptr<const Engine::AudioClip> oneShotClip,
                     float volumeScale = 1.0f);
    // Stops the source's Play() sound (one-shots run out on their own).
    void Stop();
    // True while the Play() sound or a one-shot of this source is sounding.
    bool isPlaying() const;

    void OnDestroy() override;

private:
    Engine::AudioPlayId main_ = 0;
    std::vector<Engine::AudioPlayId> oneShots_;
};
