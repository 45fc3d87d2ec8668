#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/ui/EventHandlers.h"

namespace Engine {
class SceneObject;
}
namespace Quelt {
class FullScreenInputHandler;
}

/// A sample: rotates an object by dragging anywhere on the screen. It is the receiver of a full-screen
/// input handler, which gives the pointer position; horizontal drags turn the object about the world
/// Y axis, vertical drags about the world X axis, `rotateSpeed` degrees per unit of normalized drag.
class BrenlowDragSample : public Engine::Behaviour,
                          public Engine::IPointerDownHandler,
                          public Engine::IPointerUpHandler {
public:
    Engine::Ref<Engine::SceneObject> rotateTargetObject;
    /// Degrees per unit of normalized drag (the shorter screen side is 1). Default 0.
    float rotateSpeed = 0.f;
    Engine::Ref<Quelt::FullScreenInputHandler> inputHandler;

    bool PointerDown() const { return pointerDown; }
    /// The length of the current drag in normalized units.
    float DragDistance() const { return dragDistance; }

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void FixedUpdate() override;

private:
    Engine::Vector2 NormalizedPointer() const;

    bool pointerDown = false;
    Engine::Vector2 prevPointer{0.f, 0.f};
    float dragDistance = 0.f;
};
