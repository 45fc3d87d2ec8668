#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/BaseEventData.h"
#include "platform/ui/RaycastResult.h"

#include <vector>

namespace Engine {

class EventSystem;
class Input;
class PointerEventData;
class SceneObject;

/// The base of the components that turn raw input into UI events. A module sits on the object of its
/// EventSystem, which calls UpdateModule on every running module each frame, activates the first one
/// that is supported and wants to be active, and calls Process on the active one.
class BaseInputModule : public Behaviour {
public:
    /// Called every frame on every running module, before activation and Process.
    virtual void UpdateModule() {}
    /// Whether the module can work on this device.
    virtual bool IsModuleSupported() { return true; }
    /// Whether the module wants to become the active one.
    virtual bool ShouldActivateModule() { return IsActiveAndEnabled(); }
    virtual void ActivateModule() {}
    virtual void DeactivateModule() {}
    /// Sends this frame's events; only the active module is asked.
    virtual void Process() = 0;
    /// True when the pointer with this id is over an object.
    virtual bool IsPointerOverGameObject(int pointerId) const {
        (void)pointerId;
        return false;
    }

protected:
    BaseInputModule() = default;

    /// The event system on this module's object, or null.
    Engine::EventSystem* EventSystem() const;
    /// The runtime's raw input.
    Engine::Input& Input() const;

    /// The best of a ranked result list, or an empty result.
    static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& candidates);
    /// A fresh base event record for selection events.
    BaseEventData& GetBaseEventData();

    /// Moves the pointer's hover from its current enter target to `newEnterTarget`: pointer-exit to
    /// every object it leaves, up to (not including) the common parent, then pointer-enter to every
    /// object it now enters; null leaves everything.
    void HandlePointerExitAndEnter(PointerEventData& eventData, Engine::SceneObject* newEnterTarget);

private:
    BaseEventData baseEventData;
    mutable Ref<Engine::EventSystem> eventSystem; // found on first use
    mutable Engine::Input* input = nullptr;       // the runtime's, which outlives its components
};

} // namespace Engine
