/*
 * A raycast inside the screen does two jobs: it appends a hit for the event system, and it stores
 * the pointer's position under its id, stamped with the frame number. Lookups by id read that list
 * until ManualLateUpdate prunes it by comparing the stamps with the current frame. Nothing
 * normalized is stored, so a change of screen size shows in the next call.
 */
#include "input/FullScreenInputHandler.h"

#include "platform/core/Runtime.h"
#include "platform/ui/PointerEventData.h"

#include <algorithm>

namespace Quelt {

Engine::Vector2 FullScreenInputHandler::NormalizePointer(const Engine::Screen& screen,
                                                         const Engine::Vector2& screenPosition) {
    // On a 1080 by 1920 screen the divisor is 1080, so (540, 1080) becomes (0.5, 1).
    const float shorter = static_cast<float>(std::min(screen.Width(), screen.Height()));
    return screenPosition / shorter;
}

Engine::Vector2 FullScreenInputHandler::NormalizePointer(const Engine::Vector2& position) const {
    return NormalizePointer(Runtime().Screen(), position);
}

void FullScreenInputHandler::Raycast(Engine::PointerEventData& eventData,
                                     std::vector<Engine::RaycastResult>& resultAppendList) {
    const Engine::Screen& screen = Runtime().Screen();
    const Engine::Vector2 p = eventData.position;
    // Written so that a NaN coordinate counts as off the screen.
    if (!(p.x >= 0.f && p.y >= 0.f && p.x < static_cast<float>(screen.Width()) &&
          p.y < static_cast<float>(screen.Height()))) {
        // Leaving here adds no hit and no new frame stamp, so ManualLateUpdate drops a pointer
        // that has left the screen.
        return;
    }
    Engine::Vector3 cameraPosition = Engine::Math::kZero;
    Engine::Vector3 cameraForward = Engine::Math::kForward;
    if (Engine::SceneObject* camera = attachedCamera.Get()) {
        cameraPosition = camera->Transform().Position();
        cameraForward = camera->Transform().Forward();
    }
    Engine::RaycastResult result;
    result.gameObject = receiver;
    result.module = this;
    result.distance = distanceFromCamera;
    // Read before the append, so it is the position this hit will have in the list.
    result.index = static_cast<float>(resultAppendList.size());
    // With the camera at z = -10 looking along +Z and a distance of 2, the hit lies at z = -8.
    result.worldPosition = cameraPosition + cameraForward * distanceFromCamera;
    result.worldNormal = -cameraForward;
    result.screenPosition = p;
    resultAppendList.push_back(result);

    screenPosition = p;
    const auto frame = static_cast<std::int32_t>(Runtime().Time().FrameCount());
    const std::int32_t id = eventData.pointerId;
    for (Pointer& pointer : pointers) {
        if (pointer.id == id) {
            pointer.Set(p, frame);
            return;
        }
    }
    pointers.emplace_back(id, screen).Set(p, frame);
}

const FullScreenInputHandler::Pointer* FullScreenInputHandler::GetPointer(std::int32_t id) const {
    for (const Pointer& pointer : pointers) {
        if (pointer.id == id) {
            return &pointer;
        }
    }
    return nullptr;
}

void FullScreenInputHandler::ManualLateUpdate() {
    const auto frame = static_cast<std::int32_t>(Runtime().Time().FrameCount());
    // A pointer last raycast in frame 7 survives the call in frame 7 and is erased by the call in
    // frame 8.
    std::erase_if(pointers, [frame](const Pointer& pointer) { return pointer.frameCount < frame; });
}

} // namespace Quelt
