/*
 * Passes a component's requests on to the object that owns it, and its routines to the runtime's
 * scheduler with the component recorded as their owner. Each of these methods reads the owner
 * pointer unchecked or goes through Runtime, which does, except StopRoutine's handle and
 * SetEnabled's early return on an unchanged flag. The owner must therefore be set before they are
 * used.
 */
#include "platform/core/Component.h"

#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace Engine {

Component::~Component() = default;

Engine::Transform& Component::Transform() const {
    return owner->Transform();
}
Engine::Runtime& Component::Runtime() const {
    return owner->Runtime();
}

bool Component::IsActiveAndEnabled() const {
    return enabledFlag && owner->ActiveInHierarchy() && !tornDown;
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!owner->ActiveInHierarchy()) {
        // Like a routine of a deactivated object, it would be stopped at once: refuse and say so.
        Runtime().Log().Error("StartRoutine: \"" + owner->Name() +
                              "\" is inactive; the routine was not started");
        return {};
    }
    return Runtime().Routines().Start(std::move(routine), this);
}

void Component::StopRoutine(RoutineHandle handle) {
    Runtime().Routines().Stop(handle);
}

void Component::StopAllRoutines() {
    Runtime().Routines().StopAllOwnedBy(this);
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabledFlag == enabled) {
        return;
    }
    enabledFlag = enabled;
    // With an inactive object or after teardown the new flag is just stored, and no activation or
    // deactivation follows from this call.
    if (!owner->ActiveInHierarchy() || tornDown) {
        return;
    }
    if (enabled) {
        owner->ActivateComponent(*this);
    } else {
        owner->DeactivateComponent(*this);
    }
}

} // namespace Engine
