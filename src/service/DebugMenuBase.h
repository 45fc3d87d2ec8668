#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace Engine {
class SceneObject;
}

namespace Quelt {

namespace HyperCasual {
class SystemService;
}

/// The debug menu, instantiated by the hub under its canvas on first use. This is the part the hub
/// drives (start, show, hide, visibility); the menu's texts, toggles and buttons build on it.
class DebugMenuBase : public Engine::Behaviour {
public:
    /// Shown and hidden as the menu.
    Engine::Ref<Engine::SceneObject> visibleRoot;

    bool Visible() const;
    virtual void ManualStart(HyperCasual::SystemService& systemService);
    virtual void Show();
    virtual void Hide();

protected:
    Engine::Ref<HyperCasual::SystemService> systemService;
};

} // namespace Quelt
