#pragma once

#include "platform/core/SceneObject.h"

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Utilities {

/// Stateless look-ups over scene objects: their direct children, parents, tags and components.
/// Main thread only, like the scene graph itself. The pointers returned observe objects owned by the
/// scene and are valid until those objects are destroyed; hold a Ref to keep one across frames.
class SceneObjectUtilities {
public:
    SceneObjectUtilities() = delete;

    /// The first direct child of obj, in child order, whose tag equals needleTag exactly, or null.
    /// Grandchildren are not searched.
    static Engine::SceneObject* FindChildByTag(const Engine::SceneObject& obj, std::string_view needleTag);

    /// Sets obj's tag to "Untagged".
    static void SetUntagged(Engine::SceneObject& obj);

    /// For each object in order, its first component of type T; objects without one are skipped.
    /// Throws std::invalid_argument naming the index when an entry is null.
    template <class T>
    static std::vector<T*> FilterComponents(std::span<Engine::SceneObject* const> objects) {
        std::vector<T*> found;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (objects[i] == nullptr) {
                throw std::invalid_argument("SceneObjectUtilities::FilterComponents: the object at index " +
                                            std::to_string(i) + " is null");
            }
            if (T* component = objects[i]->GetComponent<T>()) {
                found.push_back(component);
            }
        }
        return found;
    }

    /// Looks for a component of type T on obj (when checkSelf) or its parent, then on each parent
    /// above, up to and including the root; inactive objects are searched too. Stores the first one
    /// found in result and returns true; otherwise sets result to null and returns false (also when
    /// checkSelf is false and obj is a root).
    template <class T>
    static bool TryGetComponentInParent(const Engine::SceneObject& obj, T*& result, bool checkSelf) {
        result = nullptr;
        const Engine::SceneObject* node = checkSelf ? &obj : obj.Parent();
        while (node != nullptr) {
            if (T* component = node->GetComponent<T>()) {
                result = component;
                return true;
            }
            node = node->Parent();
        }
        return false;
    }
};

} // namespace Utilities
