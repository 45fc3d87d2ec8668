/*
 * Registers a raycaster with its runtime's EventSystemRunner on enable and removes it on disable.
 */
#include "platform/ui/BaseRaycaster.h"

#include "platform/ui/EventSystemRunner.h"

namespace Engine {

void BaseRaycaster::OnEnable() {
    EventSystemRunner::Of(Runtime()).AddRaycaster(*this);
}

void BaseRaycaster::OnDisable() {
    EventSystemRunner::Of(Runtime()).RemoveRaycaster(*this);
}

} // namespace Engine
