#pragma once

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"

namespace Engine {

class BaseRaycaster;

/// One object under a pointer, as a raycaster reports it. The event system ranks the results of all
/// raycasters (see EventSystem::RaycastAll) and the first becomes the pointer's current raycast.
struct RaycastResult {
    /// The object hit; empty for "nothing under the pointer".
    Ref<Engine::SceneObject> gameObject;
    /// The raycaster that reported the hit.
    Ref<BaseRaycaster> module;
    /// Distance from the event camera (0 for screen-space UI).
    float distance = 0.f;
    /// Position of the result in the list when it was appended, the last tie-breaker.
    float index = 0.f;
    /// Drawing depth within its raycaster: a higher depth is drawn on top.
    int depth = 0;
    int sortingGroupID = 0;
    int sortingGroupOrder = 0;
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vector3 worldPosition{0.f, 0.f, 0.f};
    Vector3 worldNormal{0.f, 0.f, 0.f};
    Vector2 screenPosition{0.f, 0.f};
    int displayIndex = 0;

    bool IsValid() const { return gameObject.Get() != nullptr; }
    Engine::SceneObject* GameObject() const { return gameObject.Get(); }
    void Clear() { *this = RaycastResult{}; }
};

} // namespace Engine
