/*
 * Runs one frame of UI input for the current event system and holds the selected object and the
 * active input module. Tick first updates the running modules, then settles which one is active,
 * and lets that one process input only if it was not switched in during the same frame. RaycastAll
 * collects hits from the raycasters registered with the shared runner and sorts them, while
 * selection changes go out through ExecuteEvents. Enabling and disabling register and unregister
 * the system with that runner, which decides whose Tick has any effect.
 */
#include "platform/ui/EventSystem.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/BaseInputModule.h"
#include "platform/ui/BaseRaycaster.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/EventSystemRunner.h"
#include "platform/ui/ExecuteEvents.h"
#include "platform/ui/PointerEventData.h"

#include <algorithm>

namespace Engine {

namespace {

constexpr float kReferenceDpi = 160.f;

// Best first; a strict weak ordering, so that std::sort (which does not allocate) can rank.
bool RanksBefore(const RaycastResult& lhs, const RaycastResult& rhs) {
    const BaseRaycaster* left = lhs.module.Get();
    const BaseRaycaster* right = rhs.module.Get();
    // Priorities are compared only while both raycasters still exist; otherwise the values stored
    // in the results decide.
    if (left != right && left && right) {
        if (left->SortOrderPriority() != right->SortOrderPriority()) {
            return left->SortOrderPriority() > right->SortOrderPriority();
        }
        if (left->RenderOrderPriority() != right->RenderOrderPriority()) {
            return left->RenderOrderPriority() > right->RenderOrderPriority();
        }
    }
    if (lhs.sortingLayer != rhs.sortingLayer) {
        return lhs.sortingLayer > rhs.sortingLayer;
    }
    if (lhs.sortingOrder != rhs.sortingOrder) {
        return lhs.sortingOrder > rhs.sortingOrder;
    }
    // Depth counts only between hits of the same raycaster; across raycasters the comparison moves
    // on to distance.
    if (lhs.depth != rhs.depth && left == right) {
        return lhs.depth > rhs.depth;
    }
    if (lhs.distance != rhs.distance) {
        return lhs.distance < rhs.distance;
    }
    // std::sort is not stable, so the index is what keeps full ties in a fixed order.
    return lhs.index < rhs.index;
}

} // namespace

EventSystemRunner& EventSystem::Runner() const {
    if (!runner) {
        runner = &EventSystemRunner::Of(Runtime());
    }
    return *runner;
}

EventSystem* EventSystem::Current(Engine::Runtime& runtime) {
    return EventSystemRunner::Of(runtime).Current();
}

float EventSystem::PixelDragThreshold() const {
    const Engine::Screen& screen = Runtime().Screen();
    const float dpi = screen.Dpi();
    // With a threshold of 10 at 320 dpi this is 20 display pixels; rendering 960 pixels wide on a
    // 1920 pixel display then halves it to 10. An unknown dpi leaves the threshold unscaled.
    const float physical = dpi > 0.f ? dragThreshold * dpi / kReferenceDpi : dragThreshold;
    // The dpi is the display's; pointer positions are in render-resolution pixels.
    const int displayWidth = screen.CurrentResolution().width;
    return displayWidth > 0 ? physical * static_cast<float>(screen.Width()) / static_cast<float>(displayWidth)
                            : physical;
}

void EventSystem::SetSelectedGameObject(Engine::SceneObject* selected, BaseEventData& eventData) {
    if (selectionGuard || currentSelected == selected) {
        return;
    }
    // Set before any handler runs, so a handler that selects something else returns at the check
    // above instead of recursing. Execute catches what handlers throw, so an exception from one
    // does not leave the guard set.
    selectionGuard = true;
    ExecuteEvents::Execute<IDeselectHandler>(
        currentSelected.Get(), [&](IDeselectHandler& handler) { handler.OnDeselect(eventData); });
    // Changed between the two events: OnDeselect handlers still see the old object as selected,
    // OnSelect handlers already see the new one.
    currentSelected = selected;
    ExecuteEvents::Execute<ISelectHandler>(selected,
                                           [&](ISelectHandler& handler) { handler.OnSelect(eventData); });
    selectionGuard = false;
}

void EventSystem::SetSelectedGameObject(Engine::SceneObject* selected) {
    dummyEventData.Reset();
    SetSelectedGameObject(selected, dummyEventData);
}

void EventSystem::RaycastAll(PointerEventData& eventData, std::vector<RaycastResult>& results) {
    results.clear();
    const auto& raycasters = Runner().Raycasters();
    // Indexed, with the size read at each step, because a raycaster registered during the loop may
    // reallocate the list and would invalidate iterators.
    for (std::size_t i = 0; i < raycasters.size(); ++i) {
        BaseRaycaster* raycaster = raycasters[i].Get();
        if (raycaster && raycaster->IsActiveAndEnabled()) {
            raycaster->Raycast(eventData, results);
        }
    }
    std::sort(results.begin(), results.end(), RanksBefore);
}

BaseInputModule* EventSystem::CurrentInputModule() const {
    return currentInputModule.Get();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    const BaseInputModule* module = currentInputModule.Get();
    return module && module->IsPointerOverGameObject(pointerId);
}

void EventSystem::Tick() {
    if (Runner().Current() != this) {
        return;
    }
    Engine::SceneObject& object = SceneObject();
    // Visits the running modules in component order until the visitor returns true.
    const auto forEachModule = [&](auto&& visit) {
        for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
            auto* module = dynamic_cast<BaseInputModule*>(&object.ComponentAt(i));
            if (module && module->IsActiveAndEnabled() && visit(*module)) {
                return;
            }
        }
    };
    forEachModule([](BaseInputModule& module) {
        module.UpdateModule();
        return false;
    });

    bool changedModule = false;
    bool found = false;
    // The first supported module that asks for activation wins, even over a current one that is
    // still running. If none asks, the current module stays.
    forEachModule([&](BaseInputModule& module) {
        if (module.IsModuleSupported() && module.ShouldActivateModule()) {
            if (currentInputModule != &module) {
                ChangeEventModule(&module);
                changedModule = true;
            }
            found = true;
        }
        return found;
    });
    BaseInputModule* current = currentInputModule.Get();
    // A module disabled since the last frame is deactivated here, which opens the way for the
    // fallback below.
    if (current && !current->IsActiveAndEnabled()) {
        ChangeEventModule(nullptr);
        current = nullptr;
    }
    if (!current) {
        // With no module left, the first supported one is taken even though it did not ask for
        // activation.
        forEachModule([&](BaseInputModule& module) {
            if (module.IsModuleSupported()) {
                ChangeEventModule(&module);
                changedModule = true;
                return true;
            }
            return false;
        });
    }
    current = currentInputModule.Get();
    // A module activated in this frame starts processing with the next Tick.
    if (!changedModule && current) {
        current->Process();
    }
}

void EventSystem::ChangeEventModule(BaseInputModule* module) {
    if (currentInputModule == module) {
        return;
    }
    if (BaseInputModule* old = currentInputModule.Get()) {
        old->DeactivateModule();
    }
    // Stored after the old module has been deactivated and before the new one is activated, so
    // ActivateModule already finds itself current.
    currentInputModule = module;
    if (module) {
        module->ActivateModule();
    }
}

void EventSystem::OnEnable() {
    Runner().AddEventSystem(*this);
}

void EventSystem::OnDisable() {
    // The module is deactivated while this system is still registered; after the removal the next
    // registered system becomes current.
    if (BaseInputModule* module = currentInputModule.Get()) {
        module->DeactivateModule();
        currentInputModule.Reset();
    }
    Runner().RemoveEventSystem(*this);
}

} // namespace Engine
