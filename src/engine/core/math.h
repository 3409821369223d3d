// Small value types for positions, directions, rotations and colours.
// Units are engine units (metres); angles in degrees unless a name says radians.
#pragma once

#include <algorithm>
#include <cmath>

namespace Engine {

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Exact comparison with no tolerance, as in the other types here; results of arithmetic that
    // should match may differ by rounding.
    constexpr bool operator==(const Vector2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // The divisor must not be zero; Normalized and MoveTowards check the length before they
    // divide.
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vector3&) const = default;

    // Saves the square root where only an order or a test for zero is needed: lengths 3 and 4
    // compare the same way as 9 and 16.
    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Unit vector in the same direction; the zero vector for (near) zero input.
    Vector3 Normalized() const {
        // The threshold avoids dividing by a tiny length, so callers such as LookRotation can test
        // the result for zero. (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
        float m = Magnitude();
        return m > 1e-5f ? *this / m : Vector3{};
    }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the arguments sets the sign: right x up = forward and up x forward = right,
    // which LookRotation relies on. Parallel inputs give the zero vector.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    // t is clamped, so the result never runs past either end: t = 1.5 gives the same as t = 1.
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return a + (b - a) * t;
    }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // Moves `current` towards `target` by at most `maxDelta`.
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
        Vector3 d = target - current;
        float m = d.Magnitude();
        // Returns the target itself when it is within reach, so repeated steps end exactly on it:
        // from 0 to 10 by 3 goes 3, 6, 9, 10. The zero test prevents a division by zero when
        // maxDelta is negative.
        if (m <= maxDelta || m == 0.0f) return target;
        return current + d / m * maxDelta;
    }
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
};
inline constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// Unit quaternion rotation (x, y, z, w).
struct Quaternion {
    // The default is the identity rotation, not all zeros, so a default-constructed value can be
    // used at once.
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Quaternion&) const = default;

    static constexpr Quaternion identity() { return {}; }
    // The right-hand factor is applied first: (a * b) * v equals a * (b * v). The order isn't
    // interchangeable, and Euler depends on it.
    Quaternion operator*(Quaternion q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Rotates v with two cross products instead of two full quaternion products. This form holds
    // only for a unit quaternion; any other length would distort the result.
    Vector3 operator*(Vector3 v) const {
        Vector3 u{x, y, z};
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    // This is the conjugate, which equals the inverse only at unit length.
    Quaternion Inverse() const { return {-x, -y, -z, w}; }
    // The axis may have any length above the Normalized threshold. A quaternion stores half the
    // angle, hence the division by 360: 90 degrees about +Y gives h = 45 degrees and about (0,
    // 0.707, 0, 0.707).
    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        Vector3 a = axis.Normalized();
        float h = degrees * 3.14159265358979f / 360.0f;
        float s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // Rotation about Z, then X, then Y (degrees), the usual game convention.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
        return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) *
               AngleAxis(zDeg, Vector3::forward());
    }
    // Rotation whose forward (+Z) points along `forward`, keeping `up` as close as possible.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
    // Yaw angle in degrees (rotation about +Y) of the rotated forward axis.
    float YawDegrees() const {
        // Taking x before z makes +Z yaw 0, +X yaw 90 and -X yaw -90; the result lies between -180
        // and 180.
        Vector3 f = *this * Vector3::forward();
        return std::atan2(f.x, f.z) * 180.0f / 3.14159265358979f;
    }
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    // The smallest turn between the two, from 0 to 180 degrees; q and -q count as equal.
    static float Angle(Quaternion a, Quaternion b);
};

struct Color {
    // A default colour is opaque white.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// As with std::clamp, lo must not be greater than hi.
inline float Clamp(float v, float lo, float hi) { return std::clamp(v, lo, hi); }
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline int Clamp(int v, int lo, int hi) { return std::clamp(v, lo, hi); }
// t is limited to 0 to 1: Lerp(10, 20, 0.25) is 12.5, and t = 2 gives 20.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Takes radians, unlike the Quaternion functions, so multiply degrees by Deg2Rad first.
inline float Sin(float r) { return std::sin(r); }
}  // namespace Mathf

}  // namespace Engine
