#pragma once

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"
#include "platform/ui/BaseRaycaster.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Engine {
class Screen;
}

namespace Quelt {

/// A raycaster that answers every on-screen pointer with its receiver object, so that one object gets
/// the pointer events (enter, exit, down, up, click, drag) of touches anywhere on the screen unless a
/// raycaster ranked higher (any canvas) reports something under the pointer. It also records every
/// pointer it is asked about with the frame it was last seen in, so that per-frame code can list the
/// pointers of the current frame. The owner calls ManualLateUpdate late in each frame to forget the
/// pointers that were not seen. Owned by its object.
class FullScreenInputHandler : public Engine::BaseRaycaster {
public:
    /// One pointer as last raycast.
    class Pointer {
    public:
        Pointer(std::int32_t id, const Engine::Screen& screen)
            : id(id)
            , screen(&screen) {}

        Engine::Vector2 ScreenPosition() const { return screenPosition; }
        std::int32_t Id() const { return id; }
        /// The platform's frame number at the last raycast of this pointer.
        std::int32_t FrameCount() const { return frameCount; }
        Engine::Vector2 NormalizedScreenPosition() const { return NormalizePointer(*screen, screenPosition); }

    private:
        friend class FullScreenInputHandler;

        void Set(const Engine::Vector2& position, std::int32_t frame) {
            screenPosition = position;
            frameCount = frame;
        }

        Engine::Vector2 screenPosition{0.f, 0.f};
        std::int32_t id;
        std::int32_t frameCount = 0;
        const Engine::Screen* screen; // the runtime's screen, which outlives every component
    };

    /// The camera object the hit is placed in front of (its Transform's position and forward); the
    /// event camera. Without one the hit is placed in front of the world origin, looking along +Z.
    Engine::Ref<Engine::SceneObject> attachedCamera;
    /// The object reported as hit for every on-screen pointer.
    Engine::Ref<Engine::SceneObject> receiver;
    /// Distance of the hit in front of the camera, in world units; also the hit distance.
    float distanceFromCamera = 0.f;

    /// Screen pixels divided by the shorter screen side (taken on the integer sizes), with the screen
    /// size now: the shorter side measures 1.
    static Engine::Vector2 NormalizePointer(const Engine::Screen& screen,
                                            const Engine::Vector2& screenPosition);
    /// NormalizePointer with this runtime's screen.
    Engine::Vector2 NormalizePointer(const Engine::Vector2& screenPosition) const;

    void Raycast(Engine::PointerEventData& eventData,
                 std::vector<Engine::RaycastResult>& resultAppendList) override;
    Engine::SceneObject* EventCamera() const override { return attachedCamera.Get(); }

    /// The position of the most recent raycast of any pointer.
    Engine::Vector2 ScreenPosition() const { return screenPosition; }
    Engine::Vector2 NormalizedScreenPosition() const { return NormalizePointer(screenPosition); }

    /// Every recorded pointer; valid until the next raycast or ManualLateUpdate.
    std::span<const Pointer> GetPointers() const { return pointers; }
    /// The record for the id, or none.
    const Pointer* GetPointer(std::int32_t id) const;

    /// Forgets the pointers that were not raycast in the current frame.
    void ManualLateUpdate();

private:
    Engine::Vector2 screenPosition{0.f, 0.f};
    std::vector<Pointer> pointers; // few pointers: a vector in first-seen order beats a map
};

} // namespace Quelt
