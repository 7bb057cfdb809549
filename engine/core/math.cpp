/*
 * Builds, reads and blends rotations, and steps numbers, positions and angles toward targets.
 * Nothing is stored here: the dampers keep their motion in the caller's velocity, which must be
 * handed back unchanged on the next step. Angles are degrees at the interface and become radians
 * only around the trigonometry. The angle damper reduces its problem to the scalar one through
 * delta_angle.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
float wrap_degrees_360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f)
        d += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, which would fall outside [0,
    // 360).
    if (d >= 360.0f)
        d -= 360.0f;
    return d;
}
}  // namespace

Quat angle_axis(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, glm::normalize(axis));
}

Quat euler_to_rotation(const Vec3& e) {
    return angle_axis(e.y, up_axis()) * angle_axis(e.x, right_axis()) *
           angle_axis(e.z, forward_axis());
}

Vec3 rotation_to_euler(const Quat& q) {
    // Rows of the rotation matrix M = Ry * Rx * Rz: M[1][2] = -sin x.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));  // m[col][row]
    const float m12 = m[2][1];
    // Rounding can push the sine slightly past 1, where asin gives NaN.
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Within about a quarter of a degree of vertical, yaw and roll turn about nearly the same axis
    // and cannot be told apart. Euler (90, 30, 10) reads back as (90, 20, 0).
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {wrap_degrees_360(x * kRad2Deg), wrap_degrees_360(y * kRad2Deg),
            wrap_degrees_360(z * kRad2Deg)};
}

Quat look_rotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    // Written as a negated comparison so that a NaN length also gives the identity.
    if (!(len > 1e-6f))
        return identity_rotation();
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    // A zero `up` lands here too. The substitute axis is chosen by f.y so that it is never
    // parallel to f itself.
    if (glm::length(r) < 1e-6f) {
        // Up parallel to forward: any perpendicular right axis will do.
        r = glm::cross(std::abs(f.y) < 0.99f ? up_axis() : right_axis(), f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

Quat lerp_rotation(const Quat& from, const Quat& to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // q and -q are the same rotation, so flipping the sign when the dot product is negative picks
    // the shorter arc.
    Quat b = to;
    if (glm::dot(from, to) < 0.0f)
        b = -to;
    Quat r(from.w + (b.w - from.w) * t, from.x + (b.x - from.x) * t, from.y + (b.y - from.y) * t,
           from.z + (b.z - from.z) * t);
    return glm::normalize(r);
}

bool is_finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool is_finite(const Quat& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// Follows the spring with a polynomial approximation of exp(-x). From 0 to 10 at rest, with
// smoothTime 1 and dt 0.5: omega is 2, x is 1, decay about 0.368, temp -10, so the result is about
// 2.63 and velocity about 7.37.
float smooth_damp(float current, float target, float& velocity, float smoothTime, float dt,
                  float maxSpeed) {
    if (!(dt > 0.0f))
        return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    const float originalTarget = target;
    // maxSpeed acts by shortening the gap the spring sees; the real target is kept for the
    // overshoot test.
    float change = std::clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((originalTarget - current > 0.0f) == (result > originalTarget)) {
        result = originalTarget;
        velocity = (result - originalTarget) / dt;
    }
    return result;
}

Vec3 smooth_damp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                 float dt, float maxSpeed) {
    if (!(dt > 0.0f))
        return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    Vec3 change = current - target;
    const float len = glm::length(change);
    // Limits the gap by length rather than per component, so its direction is kept.
    if (len > maxChange)
        change = change / len * maxChange;
    const Vec3 clampedTarget = current - change;
    const Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    Vec3 result = clampedTarget + (change + temp) * decay;
    // A positive dot product means the step went past the target; landing on it also zeroes the
    // velocity.
    if (glm::dot(target - current, result - target) > 0.0f) {
        result = target;
        velocity = (result - target) / dt;
    }
    return result;
}

// From 350 to 10, the difference -340 becomes 20; from 10 to 350, 340 becomes -20. Exactly 180
// stays positive.
float delta_angle(float current, float target) {
    float d = std::fmod(target - current, 360.0f);
    if (d < 0.0f)
        d += 360.0f;
    if (d > 180.0f)
        d -= 360.0f;
    return d;
}

float smooth_damp_angle(float current, float target, float& velocity, float smoothTime, float dt,
                        float maxSpeed) {
    // Moves the target to the turn nearest `current`: 350 toward 10 aims at 370. The result is
    // therefore not wrapped and can leave [0, 360).
    target = current + delta_angle(current, target);
    return smooth_damp(current, target, velocity, smoothTime, dt, maxSpeed);
}

float move_toward(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta)
        return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 move_toward(const Vec3& current, const Vec3& target, float maxDelta) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    // The zero test matters when maxDelta is negative, where the first test fails and the division
    // below would be by zero.
    if (len <= maxDelta || len == 0.0f)
        return target;
    return current + d / len * maxDelta;
}

int floor_mod_step(int index, int step, int count) {
    const float n = static_cast<float>(count);
    const float sum = static_cast<float>(index) + static_cast<float>(step);
    // Floor rather than truncation makes negative sums wrap upward: index 0, step -1, count 5
    // gives -1 + 5 = 4. The count must be positive.
    float wrapped = sum - std::floor(sum / n) * n;
    wrapped = std::clamp(wrapped, 0.0f, n);
    return static_cast<int>(wrapped);
}

}  // namespace eng
