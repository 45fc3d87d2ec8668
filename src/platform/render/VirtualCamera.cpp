#include "platform/render/VirtualCamera.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/render/RenderScene.h"

namespace Engine {

void VirtualCamera::UpdatePose() {
    if (const Engine::SceneObject* target = follow.Get()) {
        Transform().SetPosition(target->Transform().Position() + followOffset);
    }
    if (const Engine::SceneObject* target = lookAt.Get()) {
        const Vector3 toTarget = target->Transform().Position() - Transform().Position();
        if (Math::SqrMagnitude(toTarget) > Math::kNormalizeEpsilon * Math::kNormalizeEpsilon) {
            Transform().SetRotation(Math::LookRotation(toTarget, Math::kUp));
        }
    }
}

void VirtualCamera::OnEnable() {
    activationSerial = RenderScene::Of(Runtime()).Add(*this);
    registered = true;
}

void VirtualCamera::OnDisable() {
    RenderScene::Of(Runtime()).Remove(*this);
    registered = false;
}

VirtualCamera::~VirtualCamera() {
    if (registered) {
        if (auto* scene = Runtime().GetSystem<RenderScene>()) {
            scene->Remove(*this);
        }
    }
}

} // namespace Engine
