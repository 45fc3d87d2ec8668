/*
 * Implements the vector, scalar and rotation helpers as stateless free functions on top of glm
 * types. Angles enter and leave in degrees and are converted to radians only around the
 * trigonometric calls. Degenerate input, such as a zero axis or an empty range, mostly yields a
 * fixed fallback instead of a NaN. The rotation builders depend on Normalize returning exactly
 * kZero for tiny vectors, which they test by equality.
 */
#include "platform/math/Math.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace Engine::Math {

float Magnitude(const Vector3& v) {
    return std::sqrt(SqrMagnitude(v));
}
float SqrMagnitude(const Vector3& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
float Distance(const Vector3& a, const Vector3& b) {
    return Magnitude(a - b);
}
float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Normalize(const Vector3& v) {
    const float length = Magnitude(v);
    // Dividing by a near-zero length would blow up rounding noise or give NaN, so such vectors
    // collapse to exactly kZero.
    return length > kNormalizeEpsilon ? v / length : kZero;
}

Vector3 Cross(const Vector3& u, const Vector3& w) {
    return {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    t = Clamp01(t);
    return a + (b - a) * t;
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
    const Vector3 delta = target - current;
    const float distance = Magnitude(delta);
    // Returning the target itself prevents overshoot and rounding drift. The zero test still
    // matters for a negative step, where the first test fails and the division below would be by
    // zero.
    if (distance <= maxDistanceDelta || distance == 0.f) {
        return target;
    }
    return current + delta / distance * maxDistanceDelta;
}

Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    const float sqrLength = SqrMagnitude(planeNormal);
    if (sqrLength < 1e-12f) {
        return v;
    }
    // Dividing by the squared length means the normal need not be a unit vector. For v (1, 2, 3)
    // and normal (0, 2, 0) the factor is 4 / 4 = 1, leaving (1, 0, 3).
    return v - planeNormal * (Dot(v, planeNormal) / sqrLength);
}

float Angle(const Vector3& from, const Vector3& to) {
    const float denominator = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
    if (denominator < 1e-15f) {
        return 0.f;
    }
    // Rounding can push the cosine of parallel vectors slightly past 1, where acos returns NaN;
    // the clamp prevents that.
    return std::acos(Clamp(Dot(from, to) / denominator, -1.f, 1.f)) * kRadToDeg;
}

float Clamp(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
}
float Clamp01(float value) {
    return Clamp(value, 0.f, 1.f);
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

float InverseLerp(float a, float b, float value) {
    // Reversed ranges work too: a = 10, b = 0, value = 2.5 gives -7.5 / -10 = 0.75. An empty range
    // answers 0 rather than dividing by zero.
    return a != b ? Clamp01((value - a) / (b - a)) : 0.f;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) {
        return target;
    }
    return current + (target > current ? maxDelta : -maxDelta);
}

float DeltaAngle(float current, float target) {
    // fmod keeps the sign of the difference, so one correction by 360 is enough. From 350 to 10
    // the difference -340 becomes 20; exactly -180 becomes 180.
    float delta = std::fmod(target - current, 360.f);
    if (delta <= -180.f) {
        delta += 360.f;
    } else if (delta > 180.f) {
        delta -= 360.f;
    }
    return delta;
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    const Vector3 unit = Normalize(axis);
    if (unit == kZero) {
        return kIdentity;
    }
    return glm::angleAxis(degrees * kDegToRad, unit);
}

Quaternion Euler(float x, float y, float z) {
    // The rightmost factor acts first. ToEuler is derived from this exact order, so the two must
    // change together.
    return AngleAxis(y, kUp) * AngleAxis(x, kRight) * AngleAxis(z, kForward);
}

Quaternion Euler(const Vector3& degrees) {
    return Euler(degrees.x, degrees.y, degrees.z);
}

namespace {
float WrapDegrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.f);
    if (wrapped < 0.f) {
        wrapped += 360.f;
    }
    // fmod of a tiny negative number can land exactly on 360 after the addition.
    return wrapped >= 360.f ? 0.f : wrapped;
}
} // namespace

Vector3 ToEuler(const Quaternion& rotation) {
    // For R = Ry·Rx·Rz the forward column is (cos x sin y, −sin x, cos x cos y), the y components of
    // right and up are sin z cos x and cos z cos x.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    // glm indexes by column then row, so m[2][1] is the y component of forward. Rounding can take
    // it just outside asin's range, hence the clamp.
    const float sinX = Clamp(-m[2][1], -1.f, 1.f);
    float x = std::asin(sinX);
    float y = 0.f;
    float z = 0.f;
    if (std::fabs(sinX) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: only y ± z is defined; put it all in y.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {WrapDegrees(x * kRadToDeg), WrapDegrees(y * kRadToDeg), WrapDegrees(z * kRadToDeg)};
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    const Vector3 f = Normalize(forward);
    if (f == kZero) {
        return kIdentity;
    }
    Vector3 right = Normalize(Cross(up, f));
    if (right == kZero) {
        // Up parallel to forward: any perpendicular works; pick one from the world axes.
        right = Normalize(Cross(std::fabs(f.x) < 0.9f ? kRight : kUp, f));
        right = Normalize(Cross(Cross(f, right), f));
    }
    const Vector3 trueUp = Cross(f, right);
    glm::mat3 basis;
    basis[0] = right;
    basis[1] = trueUp;
    basis[2] = f;
    return glm::normalize(glm::quat_cast(basis));
}

Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Clamp01(t);
    const float dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    // q and -q are the same rotation; flipping b when the dot product is negative makes the blend
    // take the shorter arc.
    const Quaternion target = dot < 0.f ? -b : b;
    const Quaternion blended{a.w + (target.w - a.w) * t, a.x + (target.x - a.x) * t,
                             a.y + (target.y - a.y) * t, a.z + (target.z - a.z) * t};
    const float length = std::sqrt(blended.w * blended.w + blended.x * blended.x + blended.y * blended.y +
                                   blended.z * blended.z);
    return length > 0.f
               ? Quaternion{blended.w / length, blended.x / length, blended.y / length, blended.z / length}
               : kIdentity;
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return glm::slerp(a, b, Clamp01(t));
}

Quaternion Inverse(const Quaternion& q) {
    return glm::inverse(q);
}

float Angle(const Quaternion& a, const Quaternion& b) {
    const float dot = std::fabs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z);
    // The dot product is the cosine of half the angle, hence the doubling, and its sign is
    // irrelevant because q equals -q as a rotation. Rotations closer than about 0.16 degrees count
    // as equal.
    return dot > 0.999999f ? 0.f : std::acos(std::min(dot, 1.f)) * 2.f * kRadToDeg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    if (angle == 0.f) {
        return to;
    }
    // With 90 degrees to go and a step of 30, t is 1/3. A negative step is clamped to 0 inside
    // Slerp and returns `from`; the zero-angle exit above protects this division.
    return Slerp(from, to, std::min(1.f, maxDegreesDelta / angle));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    const Vector3 a = Normalize(from);
    const Vector3 b = Normalize(to);
    if (a == kZero || b == kZero) {
        return kIdentity;
    }
    const float d = Dot(a, b);
    if (d < -0.999999f) {
        // Opposite directions: half a turn about any axis perpendicular to `from`.
        Vector3 axis = Cross(kRight, a);
        if (SqrMagnitude(axis) < 1e-6f) {
            axis = Cross(kUp, a);
        }
        return AngleAxis(180.f, axis);
    }
    const Vector3 axis = Cross(a, b);
    // (1 + cos θ, sin θ · axis) is a multiple of the half-angle quaternion, so normalizing it
    // avoids any trigonometry. Both parts vanish at 180 degrees, which is why opposite directions
    // are handled above.
    return glm::normalize(Quaternion{1.f + d, axis.x, axis.y, axis.z});
}

Matrix4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    Matrix4 m = glm::mat4_cast(rotation);
    // Scaling the rotation's columns applies scale first, then rotation, then translation. With
    // scale 2, no rotation and position (5, 0, 0), the point (1, 0, 0) lands on (7, 0, 0).
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vector4(position, 1.f);
    return m;
}

} // namespace Engine::Math
