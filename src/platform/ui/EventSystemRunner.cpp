/*
 * Keeps the lists of running raycasters and event systems for one runtime and drives the current
 * event system once per frame. Components add and remove themselves as they start and stop, and
 * the order of registration decides which event system is current. The lists hold Ref entries that
 * can read empty after destruction, so readers test each entry before use.
 */
#include "platform/ui/EventSystemRunner.h"

#include "platform/core/Runtime.h"
#include "platform/input/Input.h"
#include "platform/ui/BaseRaycaster.h"
#include "platform/ui/EventSystem.h"

#include <algorithm>

namespace Engine {

EventSystemRunner::EventSystemRunner(Engine::Runtime& runtime)
    : runtime(runtime) {}

EventSystemRunner& EventSystemRunner::Of(Engine::Runtime& runtime) {
    if (EventSystemRunner* existing = runtime.GetSystem<EventSystemRunner>()) {
        return *existing;
    }
    return runtime.AddSystem<EventSystemRunner>(runtime);
}

void EventSystemRunner::AddRaycaster(BaseRaycaster& raycaster) {
    // Adding twice keeps the first entry and its place in the order.
    if (std::find(raycasters.begin(), raycasters.end(), &raycaster) == raycasters.end()) {
        raycasters.emplace_back(&raycaster);
    }
}

void EventSystemRunner::RemoveRaycaster(BaseRaycaster& raycaster) {
    // Entries whose raycaster is gone are swept out along with the requested one.
    std::erase_if(raycasters, [&](const Ref<BaseRaycaster>& entry) { return !entry || entry == &raycaster; });
}

void EventSystemRunner::AddEventSystem(Engine::EventSystem& eventSystem) {
    if (std::find(eventSystems.begin(), eventSystems.end(), &eventSystem) == eventSystems.end()) {
        eventSystems.emplace_back(&eventSystem);
    }
}

void EventSystemRunner::RemoveEventSystem(Engine::EventSystem& eventSystem) {
    std::erase_if(eventSystems,
                  [&](const Ref<Engine::EventSystem>& entry) { return !entry || entry == &eventSystem; });
}

// The earliest registered system still alive wins; one that is disabled and enabled again goes to
// the back of the list.
Engine::EventSystem* EventSystemRunner::Current() const {
    for (const auto& entry : eventSystems) {
        if (Engine::EventSystem* system = entry.Get()) {
            return system;
        }
    }
    return nullptr;
}

void EventSystemRunner::EventSystem() {
    // The input of this frame first, whichever of the two systems the runtime added first.
    Input::Of(runtime).Latch();
    if (Engine::EventSystem* current = Current()) {
        current->Tick();
    }
}

} // namespace Engine
