/*
 * Converts between screen pixels and world points for a perspective camera, shakes the main camera
 * and makes particle materials on first use. Both conversions count shakeOffset as part of the
 * camera's position, so what VirtualCamera::LateUpdate writes there shifts their results too.
 */
#include "engine/render/render.h"

#include <cmath>

#include "engine/core/engine.h"

namespace Engine {

Camera* Camera::main() {
    constexpr auto usable = [](const SceneObject& o) {
        const auto* c = o.GetComponent<Camera>();
        return c && c->isActiveAndEnabled();
    };
    SceneObject* o = Engine::Current().FindWithTag("MainCamera", usable);
    return o ? o->GetComponent<Camera>() : nullptr;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
    const Transform& t = transform();
    float h = pixelHeight > 0 ? pixelHeight : 1;
    float w = pixelWidth > 0 ? pixelWidth : 1;
    float tanHalf = std::tan(fieldOfView * Mathf::Deg2Rad / 2);
    // Pixels 0 to w become -1 to 1. With the default camera, (1080, 960, 10) gives ndc (1, 0) and
    // a local point of about (3.25, 0, 10), on the right edge of the view.
    float ndcX = (s.x / w) * 2 - 1;
    float ndcY = (s.y / h) * 2 - 1;
    float aspect = w / h;
    Vector3 local{ndcX * tanHalf * aspect * s.z, ndcY * tanHalf * s.z, s.z};
    return t.position() + shakeOffset + t.rotation() * local;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Transform& t = transform();
    Vector3 local = t.rotation().Inverse() * (world - t.position() - shakeOffset);
    float h = pixelHeight > 0 ? pixelHeight : 1;
    float w = pixelWidth > 0 ? pixelWidth : 1;
    float tanHalf = std::tan(fieldOfView * Mathf::Deg2Rad / 2);
    float aspect = w / h;
    // A point level with or behind the camera would divide by zero or come out mirrored, so x and
    // y are 0 and z tells the caller.
    if (local.z <= 1e-6f) return {0, 0, local.z};
    float ndcX = local.x / (local.z * tanHalf * aspect);
    float ndcY = local.y / (local.z * tanHalf);
    return {(ndcX + 1) / 2 * w, (ndcY + 1) / 2 * h, local.z};
}

void VirtualCamera::LateUpdate() {
    Camera* cam = Camera::main();
    if (!cam) return;
    float dt = gameObject().engine().time().unscaledDeltaTime;
    phase_ += dt * 25.0f * frequencyGain;
    // Clearing the offset keeps the last shake from staying on the camera once the gain drops to
    // 0.
    if (amplitudeGain <= 0) {
        cam->shakeOffset = {};
        return;
    }
    float a = amplitudeGain * 0.15f;
    cam->shakeOffset = {a * std::sin(phase_ * 1.3f), a * std::sin(phase_ * 2.1f + 1.0f),
                        a * std::sin(phase_ * 1.7f + 2.0f)};
}

Material& ParticleRenderer::material() {
    if (!material_)
        material_ = std::allocate_shared<Material>(ObjectStorage::Allocator<Material>{},
                                                   "Particles (Instance)");
    return *material_;
}

const Material& ParticleRenderer::materialOrDefault() const {
    static const Material defaults("Particles (Instance)");
    return material_ ? *material_ : defaults;
}

void ParticleRenderer::Play() { startedAt_ = gameObject().engine().time().time; }

bool ParticleRenderer::isPlaying() const {
    if (startedAt_ < 0) return false;
    // Played at 2.0 with a duration of 0.5, this holds up to but not including 2.5.
    return gameObject().engine().time().time - startedAt_ < duration;
}

}  // namespace Engine
