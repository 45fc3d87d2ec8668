/*
 * Gives input modules cached access to the event system and raw input, a reusable event record and
 * the hover update. Hover state lives in the PointerEventData: the current enter target, and the
 * list of objects that were sent an enter. A move between targets touches only the branches below
 * their common parent, so shared parents hear nothing.
 */
#include "platform/ui/BaseInputModule.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/ExecuteEvents.h"
#include "platform/ui/PointerEventData.h"

#include <algorithm>

namespace Engine {

namespace {

// An object counts as its own ancestor, so moving from a parent to its child yields the parent.
// Null when the two share no tree.
Engine::SceneObject* FindCommonRoot(Engine::SceneObject* a, Engine::SceneObject* b) {
    for (Engine::SceneObject* left = a; left; left = left->Parent()) {
        for (Engine::SceneObject* right = b; right; right = right->Parent()) {
            if (left == right) {
                return left;
            }
        }
    }
    return nullptr;
}

void SendExit(Engine::SceneObject* object, PointerEventData& eventData) {
    ExecuteEvents::Execute<IPointerExitHandler>(
        object, [&](IPointerExitHandler& handler) { handler.OnPointerExit(eventData); });
}

} // namespace

Engine::EventSystem* BaseInputModule::EventSystem() const {
    // When the cached reference is empty the lookup runs again, so a missing event system is
    // searched for on every call.
    if (Engine::EventSystem* cached = eventSystem.Get()) {
        return cached;
    }
    Engine::EventSystem* found = GetComponent<Engine::EventSystem>();
    eventSystem = found;
    return found;
}

Engine::Input& BaseInputModule::Input() const {
    if (!input) {
        input = &Engine::Input::Of(Runtime());
    }
    return *input;
}

RaycastResult BaseInputModule::FindFirstRaycast(const std::vector<RaycastResult>& candidates) {
    for (const RaycastResult& candidate : candidates) {
        if (candidate.IsValid()) {
            return candidate;
        }
    }
    return {};
}

BaseEventData& BaseInputModule::GetBaseEventData() {
    // Overwriting the single record also clears its used flag; a reference from an earlier call
    // sees the reset.
    baseEventData = BaseEventData(EventSystem());
    return baseEventData;
}

void BaseInputModule::HandlePointerExitAndEnter(PointerEventData& eventData,
                                                Engine::SceneObject* newEnterTarget) {
    // Without a current target there is no parent chain to walk, so the exits go to the recorded
    // list instead.
    if (!newEnterTarget || !eventData.PointerEnter()) {
        for (std::size_t i = 0; i < eventData.hovered.size(); ++i) {
            SendExit(eventData.hovered[i].Get(), eventData);
        }
        eventData.hovered.clear();
        if (!newEnterTarget) {
            eventData.pointerEnter.Reset();
            return;
        }
    }
    if (eventData.PointerEnter() == newEnterTarget) {
        return;
    }
    Engine::SceneObject* commonRoot = FindCommonRoot(eventData.PointerEnter(), newEnterTarget);
    // With B and C both under A, moving from B to C exits B and enters C, while A stays in the
    // hovered list.
    for (Engine::SceneObject* object = eventData.PointerEnter(); object && object != commonRoot;
         object = object->Parent()) {
        SendExit(object, eventData);
        std::erase_if(eventData.hovered,
                      [&](const Ref<Engine::SceneObject>& entry) { return entry == object; });
    }
    eventData.pointerEnter = newEnterTarget;
    for (Engine::SceneObject* object = newEnterTarget; object && object != commonRoot;
         object = object->Parent()) {
        ExecuteEvents::Execute<IPointerEnterHandler>(
            object, [&](IPointerEnterHandler& handler) { handler.OnPointerEnter(eventData); });
        eventData.hovered.emplace_back(object);
    }
}

} // namespace Engine
