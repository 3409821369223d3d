// The render model: what the window front end draws for the world, without drawing here.
//   Camera           perspective projection, screen <-> world conversion (the main camera)
//   VirtualCamera    a camera rig whose noise amplitude gain shakes the main camera
//   Material         named float and vector properties ("_BreathFrequency", "_SphereCenter")
//   ShapeRenderer    a plain shape with a colour and a material, drawn at its object's pose
//   ParticleRenderer a burst of particles with its own material instance
// Screen coordinates are pixels with the origin at the bottom-left.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object_storage.h"

namespace Engine {

// Its names and properties live in the runtime's object storage, so that the material instances
// of effects made over and over (a ripple per hit) stop reaching the heap.
class Material {
public:
    explicit Material(std::string_view name = "Material") : name_(name) {}
    std::string_view name() const { return name_; }
    void SetFloat(std::string_view prop, float v) { Set(floats_, prop, v); }
    float GetFloat(std::string_view prop) const {
        auto it = floats_.find(prop);
        return it == floats_.end() ? 0.0f : it->second;
    }
    bool HasFloat(std::string_view prop) const { return floats_.find(prop) != floats_.end(); }
    void SetVector(std::string_view prop, Vector3 v) { Set(vectors_, prop, v); }
    Vector3 GetVector(std::string_view prop) const {
        auto it = vectors_.find(prop);
        return it == vectors_.end() ? Vector3{} : it->second;
    }
    bool HasVector(std::string_view prop) const { return vectors_.find(prop) != vectors_.end(); }
    Color color = Color::white();

private:
    using Text = std::basic_string<char, std::char_traits<char>, ObjectStorage::Allocator<char>>;
    template <class V>
    using Properties =
        std::map<Text, V, std::less<>, ObjectStorage::Allocator<std::pair<const Text, V>>>;
    template <class V>
    static void Set(Properties<V>& props, std::string_view prop, V v) {
        auto it = props.find(prop);
        if (it == props.end())
            props.emplace(Text(prop), v);
        else
            it->second = v;
    }

    Text name_;
    Properties<float> floats_;
    Properties<Vector3> vectors_;
};

using MaterialRef = std::shared_ptr<Material>;

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float pixelWidth = 1080;
    float pixelHeight = 1920;
    Color backgroundColor{0.1f, 0.12f, 0.15f, 1};

    // The camera tagged "MainCamera" (first active), or null.
    static Camera* main();
    // (x, y) screen pixels and z = distance in front of the camera -> world point.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // World point -> (x, y) screen pixels and z = distance in front of the camera.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // Extra offset applied by a shaking rig (added to the object's pose when drawing).
    Vector3 shakeOffset{};
};

// A rig that drives the main camera; a noise amplitude gain above 0 shakes it.
class VirtualCamera : public Component {
public:
    float amplitudeGain = 0;
    float frequencyGain = 1;
    void LateUpdate() override;

private:
    float phase_ = 0;
};

enum class Shape { Box, Sphere, Capsule, Cylinder, Plane };

class ShapeRenderer : public Component {
public:
    Shape shape = Shape::Box;
    Vector3 size{1, 1, 1};  // box extents / sphere diameter in x / capsule (d, h, d)
    Color color = Color::white();
    MaterialRef material;  // optional: shared material whose properties effects animate
    std::string kind;      // what this draws ("enemy.melee", "bullet" ...), for the front end
};

class ParticleRenderer : public Component {
public:
    // The renderer's own material instance (not shared with other renderers), made on first
    // use: effects made by the hundred that nobody tints cost no material.
    Material& material();
    // Its instance if one was made, else a material with the instance's defaults; makes nothing.
    const Material& materialOrDefault() const;
    Color color = Color::white();
    float duration = 0.5f;
    float radius = 1;
    void Play();
    bool isPlaying() const;
    float startedAt() const { return startedAt_; }

private:
    MaterialRef material_;
    double startedAt_ = -1;
};

}  // namespace Engine
