#include "platform/render/CameraWallGuard.h"

#include "platform/core/SceneObject.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace Engine {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Where a target stands too near a piece for the full margin, the camera still keeps this much clear
// of the piece's surface: a collider and the mesh it stands for agree to a few centimetres only.
constexpr float kSkin = 0.05f;

/// Where a ray (unit direction) enters an axis-aligned box about the origin, or nothing when it misses
/// or starts inside.
std::optional<float> EnterBox(const Vector3& origin, const Vector3& direction, const Vector3& half) {
    float enter = -kInfinity;
    float leave = kInfinity;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = origin[axis];
        const float d = direction[axis];
        if (std::abs(d) < 1e-8f) {
            if (o < -half[axis] || o > half[axis]) {
                return std::nullopt;
            }
            continue;
        }
        float t0 = (-half[axis] - o) / d;
        float t1 = (half[axis] - o) / d;
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    if (enter > leave || leave < 0.f || enter < 0.f) {
        return std::nullopt;
    }
    return enter;
}

/// Where a ray (unit direction) enters a sphere, or nothing when it misses or starts inside.
std::optional<float> EnterSphere(const Vector3& origin, const Vector3& direction, const Vector3& center,
                                 float radius) {
    const Vector3 toOrigin = origin - center;
    const float c = Math::Dot(toOrigin, toOrigin) - radius * radius;
    if (c <= 0.f) {
        return std::nullopt;
    }
    const float b = Math::Dot(toOrigin, direction);
    const float discriminant = b * b - c;
    if (b >= 0.f || discriminant < 0.f) {
        return std::nullopt;
    }
    return -b - std::sqrt(discriminant);
}

bool InsideBox(const Vector3& local, const Vector3& half) {
    return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y && std::abs(local.z) <= half.z;
}

} // namespace

void CameraWallGuard::AddBox(const Vector3& center, const Quaternion& rotation, const Vector3& halfExtents) {
    boxes.push_back({center, Math::Inverse(rotation), glm::abs(halfExtents)});
}

void CameraWallGuard::AddSphere(const Vector3& center, float radius) {
    spheres.push_back({center, std::abs(radius)});
}

bool CameraWallGuard::AddProp(const Engine::SceneObject& prop) {
    const MeshRenderer* renderer = prop.GetComponent<MeshRenderer>();
    if (!renderer || !renderer->mesh) {
        return false;
    }
    const MeshBounds& bounds = renderer->mesh->Bounds();
    const Engine::Transform& transform = prop.Transform();
    const Vector3 scale = glm::abs(transform.LossyScale());
    const Vector3 center = Vector3(transform.LocalToWorldMatrix() * Vector4(bounds.center, 1.f));
    if (renderer->mesh == Mesh::Primitive(PrimitiveType::Sphere)) {
        // A stretched ball is kept whole inside its largest radius.
        AddSphere(center, bounds.extents.x * std::max({scale.x, scale.y, scale.z}));
    } else {
        AddBox(center, transform.Rotation(), bounds.extents * scale);
    }
    return true;
}

float CameraWallGuard::ClearDistance(const Vector3& target, const Vector3& eye) const {
    const Vector3 offset = eye - target;
    const float wanted = Math::Magnitude(offset);
    if (wanted <= minimumDistance) {
        return wanted;
    }
    const Vector3 direction = offset / wanted;
    // The camera is a ball of `margin` moving out from the target: it is stopped where that ball first
    // touches a piece, that is where the ray enters the piece grown by the margin.
    float clear = wanted;
    for (const Box& box : boxes) {
        const Vector3 origin = box.toLocal * (target - box.center);
        if (InsideBox(origin, box.halfExtents)) {
            continue;
        }
        const Vector3 localDirection = box.toLocal * direction;
        if (const auto t = EnterBox(origin, localDirection, box.halfExtents + Vector3(margin))) {
            clear = std::min(clear, *t);
        } else if (const auto surface = EnterBox(origin, localDirection, box.halfExtents + Vector3(kSkin))) {
            // A target within the margin of the piece, looked at from its side.
            clear = std::min(clear, std::max(0.f, *surface - (margin - kSkin)));
        }
    }
    for (const Sphere& sphere : spheres) {
        if (Math::Distance(target, sphere.center) <= sphere.radius) {
            continue;
        }
        if (const auto t = EnterSphere(target, direction, sphere.center, sphere.radius + margin)) {
            clear = std::min(clear, *t);
        } else if (const auto surface =
                       EnterSphere(target, direction, sphere.center, sphere.radius + kSkin)) {
            clear = std::min(clear, std::max(0.f, *surface - (margin - kSkin)));
        }
    }
    return std::max(clear, minimumDistance);
}

} // namespace Engine
