#include "service/DebugMenuBase.h"

#include "platform/core/SceneObject.h"
#include "service/SystemService.h"

namespace Quelt {

bool DebugMenuBase::Visible() const {
    const Engine::SceneObject* root = visibleRoot.Get();
    return root && root->ActiveSelf();
}

void DebugMenuBase::ManualStart(HyperCasual::SystemService& service) {
    systemService = &service;
    Hide();
}

void DebugMenuBase::Show() {
    if (Engine::SceneObject* root = visibleRoot.Get()) {
        root->SetActive(true);
    }
}

void DebugMenuBase::Hide() {
    if (Engine::SceneObject* root = visibleRoot.Get()) {
        root->SetActive(false);
    }
}

} // namespace Quelt
