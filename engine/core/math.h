#pragma once
// Vectors, rotations and the damping and stepping helpers game code relies on.
//
// Conventions: +Z is forward, +Y up, +X right (a left-handed frame). Angles are degrees.
// Euler angles apply z, then x, then y: rotation = Ry * Rx * Rz. Euler angles read from a
// rotation lie in [0, 360).

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

inline Vec3 forward_axis() {
    return {0.0f, 0.0f, 1.0f};
}
inline Vec3 up_axis() {
    return {0.0f, 1.0f, 0.0f};
}
inline Vec3 right_axis() {
    return {1.0f, 0.0f, 0.0f};
}
inline Quat identity_rotation() {
    return {1.0f, 0.0f, 0.0f, 0.0f};
}

Quat euler_to_rotation(const Vec3& eulerDegrees);
Vec3 rotation_to_euler(const Quat& rotation);
Quat angle_axis(float degrees, const Vec3& axis);
// Rotation whose forward axis points along `forward` with its up axis as close to `up` as
// possible. A zero forward gives the identity.
Quat look_rotation(const Vec3& forward, const Vec3& up = up_axis());
// Interpolates along the shorter arc and normalises; t is clamped to [0, 1].
Quat lerp_rotation(const Quat& from, const Quat& to, float t);

bool is_finite(const Vec3& v);
bool is_finite(const Quat& q);

// Critically damped spring toward a target (the usual game "smooth damp"). `velocity` is the
// caller's state, updated in place. A non-positive dt returns `current` unchanged.
float smooth_damp(float current, float target, float& velocity, float smoothTime, float dt,
                  float maxSpeed = kInfinity);
Vec3 smooth_damp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                 float dt, float maxSpeed = kInfinity);
// Smooth damp on angles in degrees, taking the shorter way round.
float smooth_damp_angle(float current, float target, float& velocity, float smoothTime, float dt,
                        float maxSpeed = kInfinity);
// Difference target - current wrapped into (-180, 180].
float delta_angle(float current, float target);

float move_toward(float current, float target, float maxDelta);
Vec3 move_toward(const Vec3& current, const Vec3& target, float maxDelta);

// Wrap-around selection: (index + step) floor-modulo count, computed in floats, clamped to
// [0, count] and truncated. -1 from 0 gives count - 1.
int floor_mod_step(int index, int step, int count);

}  // namespace eng
