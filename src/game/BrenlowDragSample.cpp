/*
 * Turns pointer movement into rotation in the physics step: a press records the starting point,
 * each FixedUpdate while pressed applies the movement since the previous one, and a release stops
 * this and zeroes the drag length.
 */
#include "game/BrenlowDragSample.h"

#include "input/FullScreenInputHandler.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"

#include <fmt/format.h>

#include <cmath>

Engine::Vector2 BrenlowDragSample::NormalizedPointer() const {
    const Quelt::FullScreenInputHandler* handler = inputHandler.Get();
    return handler ? handler->NormalizedScreenPosition() : Engine::Vector2{0.f, 0.f};
}

void BrenlowDragSample::OnPointerDown(Engine::PointerEventData& eventData) {
    (void)eventData;
    pointerDown = true;
    // Without this, the first step would turn the object by the whole jump from where the last
    // drag ended.
    prevPointer = NormalizedPointer();
}

void BrenlowDragSample::OnPointerUp(Engine::PointerEventData& eventData) {
    (void)eventData;
    pointerDown = false;
    dragDistance = 0.f;
}

void BrenlowDragSample::FixedUpdate() {
    if (!pointerDown) {
        return;
    }
    const Engine::Vector2 pointer = NormalizedPointer();
    const Engine::Vector2 delta = pointer - prevPointer;
    prevPointer = pointer;
    dragDistance += std::sqrt(delta.x * delta.x + delta.y * delta.y);
    Runtime().Log().Info(fmt::format("dragDistance: {}", dragDistance));
    // With rotateSpeed 90, a step of 0.1 in x gives a Y angle of -9 degrees.
    if (Engine::SceneObject* target = rotateTargetObject.Get()) {
        Engine::Transform& transform = target->Transform();
        // About the world axes: the turn is applied before the current rotation.
        transform.SetRotation(Engine::Math::Euler(delta.y * rotateSpeed, -delta.x * rotateSpeed, 0.f) *
                              transform.Rotation());
    }
}
