/*
 * Keeps an enabled light listed in RenderScene.
 */
#include "platform/render/Light.h"

#include "platform/core/Runtime.h"
#include "platform/render/RenderScene.h"

namespace Engine {

void Light::OnEnable() {
    RenderScene::Of(Runtime()).Add(*this);
    registered = true;
}

void Light::OnDisable() {
    RenderScene::Of(Runtime()).Remove(*this);
    registered = false;
}

Light::~Light() {
    // Removes a light destroyed while still enabled, so that the scene keeps no dangling pointer.
    if (registered) {
        if (auto* scene = Runtime().GetSystem<RenderScene>()) {
            scene->Remove(*this);
        }
    }
}

} // namespace Engine
