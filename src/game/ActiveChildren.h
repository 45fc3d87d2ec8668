#pragma once

#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

#include <vector>

/// The components of type T on `root` and its descendants whose objects are active below `root`
/// (every object from the component's up to `root` has its own active flag set). Unlike
/// GetComponentsInChildren this does not depend on whether the children have been reached yet by
/// an activation that is still running, so it gives the same answer from Awake as later.
template <class T> std::vector<Engine::Ref<T>> ActiveComponentsInChildren(const Engine::SceneObject& root) {
    std::vector<Engine::Ref<T>> found;
    for (T* component : root.GetComponentsInChildren<T>(true)) {
        bool active = true;
        for (const Engine::SceneObject* node = &component->SceneObject(); node; node = node->Parent()) {
            if (!node->ActiveSelf()) {
                active = false;
                break;
            }
            if (node == &root) {
                break;
            }
        }
        if (active) {
            found.emplace_back(component);
        }
    }
    return found;
}
