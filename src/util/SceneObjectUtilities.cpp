/*
 * Finds a child by a linear scan that stops at the first match, so the lowest index wins among
 * equal tags; null also covers an object without children.
 */
#include "util/SceneObjectUtilities.h"

namespace Utilities {

Engine::SceneObject* SceneObjectUtilities::FindChildByTag(const Engine::SceneObject& obj,
                                                          std::string_view needleTag) {
    for (std::size_t i = 0; i < obj.ChildCount(); ++i) {
        Engine::SceneObject& child = obj.Child(i);
        if (child.Tag() == needleTag) {
            return &child;
        }
    }
    return nullptr;
}

void SceneObjectUtilities::SetUntagged(Engine::SceneObject& obj) {
    obj.SetTag("Untagged");
}

} // namespace Utilities
