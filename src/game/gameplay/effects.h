// Feedback of the game scene: CameraShake drives the virtual camera's noise amplitude for a
// while; GameplayAudioManager offers three sound cues to scene data and animation events.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace Engine {
class VirtualCamera;
}

class CameraShake : public Engine::Component {
public:
    static CameraShake* Instance();

    Engine::Ref<Engine::VirtualCamera> virtualCamera;
    // Seconds left, counted down by Update; at zero or below the noise gain is held at 0.
    float shakeDuration = 0;
    float shakeMagnitude = 0.1f;

    // Overwrites a running shake instead of adding to it: a light shake started while a heavy one
    // has 0.5 s left cuts it to 0.2 s at 0.05.
    void TriggerShake(float duration, float magnitude);
    void TriggerLightShake() { TriggerShake(0.2f, 0.05f); }
    void TriggerMediumShake() { TriggerShake(0.4f, 0.1f); }
    void TriggerHeavyShake() { TriggerShake(0.6f, 0.2f); }

    void Awake() override;
    void Start() override;
    void Update() override;

    KV_OPERATIONS(CameraShake, KV_OP(CameraShake, TriggerLightShake),
                  KV_OP(CameraShake, TriggerMediumShake), KV_OP(CameraShake, TriggerHeavyShake))

private:
    // Copied from virtualCamera in Start, so assigning a different virtualCamera later does not
    // redirect the shake.
    Engine::Ref<Engine::VirtualCamera> noise;
};

class GameplayAudioManager : public Engine::Component {
public:
    // Null when no engine is current or no instance is registered, so callers must test it.
    static GameplayAudioManager* Instance();

    void PlayGunfire();
    void PlayFootstep();
    void PlayExplosion();

    void Awake() override;

    KV_OPERATIONS(GameplayAudioManager, KV_OP(GameplayAudioManager, PlayGunfire),
                  KV_OP(GameplayAudioManager, PlayFootstep),
                  KV_OP(GameplayAudioManager, PlayExplosion))
};
