#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace Engine {

/// Vectors are three 32-bit floats. The axes follow the engine's convention: +X right, +Y up,
/// +Z forward; rotations compose as quaternions (q * v rotates v).
using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

namespace Math {

inline constexpr float kNormalizeEpsilon = 0.00001f;
inline constexpr float kDegToRad = 0.017453292519943295f;
inline constexpr float kRadToDeg = 57.295779513082320f;

inline constexpr Vector3 kZero{0.f, 0.f, 0.f};
inline constexpr Vector3 kOne{1.f, 1.f, 1.f};
inline constexpr Vector3 kRight{1.f, 0.f, 0.f};
inline constexpr Vector3 kUp{0.f, 1.f, 0.f};
inline constexpr Vector3 kForward{0.f, 0.f, 1.f};
inline const Quaternion kIdentity{1.f, 0.f, 0.f, 0.f};

float Magnitude(const Vector3& v);
float SqrMagnitude(const Vector3& v);
float Distance(const Vector3& a, const Vector3& b);
float Dot(const Vector3& a, const Vector3& b);
/// The unit vector along v, or the zero vector when |v| <= 0.00001.
Vector3 Normalize(const Vector3& v);
/// (u.y·w.z − u.z·w.y, u.z·w.x − u.x·w.z, u.x·w.y − u.y·w.x).
Vector3 Cross(const Vector3& u, const Vector3& w);
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta);
/// Projection of v onto the plane with the given normal.
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
/// Unsigned angle in degrees between two vectors; 0 when either is (nearly) zero.
float Angle(const Vector3& from, const Vector3& to);

float Clamp(float value, float min, float max);
float Clamp01(float value);
float Lerp(float a, float b, float t);
float InverseLerp(float a, float b, float value);
float MoveTowards(float current, float target, float maxDelta);
/// Shortest difference between two angles in degrees, in (-180, 180].
float DeltaAngle(float current, float target);

/// Rotation of `degrees` about `axis` (normalised here).
Quaternion AngleAxis(float degrees, const Vector3& axis);
/// The rotation from Euler angles in degrees, applied about Z first, then X, then Y.
Quaternion Euler(float x, float y, float z);
Quaternion Euler(const Vector3& degrees);
/// Euler angles in degrees (each in [0, 360)) that Euler() turns back into `rotation`.
Vector3 ToEuler(const Quaternion& rotation);
/// The rotation whose forward is `forward` and whose up is as close to `up` as possible. A zero
/// forward gives the identity; a forward parallel to `up` keeps the nearest usable up.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = kUp);
/// Normalized linear blend of two rotations along the shorter arc, t clamped to 0…1.
Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
/// Spherical blend, t clamped to 0…1.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);
Quaternion Inverse(const Quaternion& q);
/// Angle in degrees between two rotations.
float Angle(const Quaternion& a, const Quaternion& b);
/// The rotation that turns direction `from` onto direction `to`.
Quaternion FromToRotation(const Vector3& from, const Vector3& to);

Matrix4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

} // namespace Math
} // namespace Engine
