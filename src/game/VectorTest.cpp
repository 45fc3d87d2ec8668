/*
 * Derives a mirrored point and a cross product from the contact on each trigger callback, then
 * reports the angle between them as text and lines. Nothing is kept between callbacks.
 */
#include "game/VectorTest.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/DebugLines.h"

#include <fmt/format.h>

#include <cmath>

namespace {

constexpr float kLineSeconds = 0.1f;

// Degrees between two vectors; 0 when either is (nearly) zero.
float AngleBetween(const Engine::Vector3& a, const Engine::Vector3& b) {
    // One square root of the multiplied squared lengths gives the product of both lengths.
    const float denominator = std::sqrt(Engine::Math::SqrMagnitude(a) * Engine::Math::SqrMagnitude(b));
    if (denominator < 1e-15f) {
        return 0.f;
    }
    // Rounding can push the quotient slightly past 1 or -1, where acos would return NaN, hence the
    // clamp. The factor converts radians to degrees.
    return std::acos(Engine::Math::Clamp(Engine::Math::Dot(a, b) / denominator, -1.f, 1.f)) * 57.29578f;
}

} // namespace

void VectorTest::OnTriggerStay(Engine::Collider& other) {
    const Engine::Transform& transform = Transform();
    const Engine::Vector3 p = transform.Position();
    const Engine::Vector3 cp = other.ClosestPoint(p);
    // Reflects cp through p: p = (1, 0, 0) and cp = (3, 0, 0) give (-1, 0, 0).
    const Engine::Vector3 mirrored = p - (cp - p);
    const Engine::Vector3 r = p + transform.Right();
    // Both operands are world positions, not offsets from p, so the result depends on where the
    // world origin lies.
    const Engine::Vector3 cross = Engine::Math::Cross(cp, r);
    const float angle = AngleBetween(mirrored, cross);

    Engine::Runtime& runtime = Runtime();
    runtime.Log().Info(fmt::format("angle: {}", angle));
    if (crossDirection) {
        crossDirection->Transform().SetPosition(cross);
    }
    Engine::DrawLine(runtime, p, cp, Engine::Color::Green(), kLineSeconds);
    Engine::DrawLine(runtime, p, mirrored, Engine::Color{1.f, 0.92f, 0.016f, 1.f}, kLineSeconds);
    Engine::DrawLine(runtime, p, cross, Engine::Color::Blue(), kLineSeconds);
    Engine::DrawLine(runtime, p, r, Engine::Color::Red(), kLineSeconds);
}
