/*
 * Holds two per-engine singletons. Awake registers the first live instance of a class in the
 * engine's static storage and destroys the game object of a later one. Enemy death calls
 * CameraShake::Instance and starts a shake, which Update then plays out on the virtual camera's
 * noise. The audio manager keeps no sound state and forwards fixed cue names to GameplayLinks.
 */
#include "game/gameplay/effects.h"

#include "engine/core/engine.h"
#include "engine/render/render.h"
#include "game/gameplay/frame_links.h"

namespace {
struct EffectStatics {
    Engine::Ref<CameraShake> shake;
    Engine::Ref<GameplayAudioManager> audio;
};
EffectStatics& Statics() {
    return Engine::Engine::Current().Static<EffectStatics>();
}
}  // namespace

// ---------------------------------------------------------------- CameraShake

CameraShake* CameraShake::Instance() {
    return Engine::Engine::HasCurrent() ? Statics().shake.get() : nullptr;
}

void CameraShake::Awake() {
    if (Statics().shake && Statics().shake.get() != this) {
        gameObject().engine().Destroy(gameObject());
        return;
    }
    Statics().shake = this;
}

void CameraShake::Start() {
    // A duplicate removed at creation goes at the end of its first frame; it takes no part.
    if (gameObject().IsDestroyQueued()) return;
    if (!virtualCamera) {
        gameObject().engine().console().Error("CameraShake: Virtual Camera reference is missing!");
        return;
    }
    // Update does nothing until this is set, so a missing camera or a removed duplicate never
    // touches the noise gain.
    noise = virtualCamera;
}

void CameraShake::Update() {
    if (!noise) return;
    // With 0.4 s left and frames of 0.25 s, the gain is held for two frames (0.4, 0.15) and
    // cleared on the third.
    if (shakeDuration > 0) {
        noise->amplitudeGain = shakeMagnitude;
        shakeDuration -= gameObject().engine().time().deltaTime;
    } else {
        noise->amplitudeGain = 0;
        shakeDuration = 0;
    }
}

void CameraShake::TriggerShake(float duration, float magnitude) {
    shakeDuration = duration;
    shakeMagnitude = magnitude;
}

// ---------------------------------------------------------------- GameplayAudioManager

GameplayAudioManager* GameplayAudioManager::Instance() {
    return Engine::Engine::HasCurrent() ? Statics().audio.get() : nullptr;
}

void GameplayAudioManager::Awake() {
    if (Statics().audio && Statics().audio.get() != this) {
        gameObject().engine().Destroy(gameObject());
        return;
    }
    Statics().audio = this;
}

void GameplayAudioManager::PlayGunfire() {
    GameplayLinks::PlayOneShot("Gunfire");
}
void GameplayAudioManager::PlayFootstep() {
    GameplayLinks::PlayOneShot("Footstep");
}
void GameplayAudioManager::PlayExplosion() {
    GameplayLinks::PlayOneShot("Explosion");
}
