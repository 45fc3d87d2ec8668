#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/BaseEventData.h"
#include "platform/ui/RaycastResult.h"

#include <vector>

namespace Engine {

class BaseInputModule;
class EventSystemRunner;
class PointerEventData;
class SceneObject;

/// The UI event system of a scene: once per frame (in the frame loop's event-system phase) it lets
/// its input modules — components on its own object — turn the raw input into pointer events, picks
/// the module that should be active, and keeps the selected object. The first running event system
/// of a runtime is the current one; others wait. Owned by its object.
class EventSystem final : public Behaviour {
public:
    /// The runtime's current event system, or null.
    static EventSystem* Current(Engine::Runtime& runtime);

    /// The drag threshold in pixels at 160 dpi; the threshold used is scaled by the screen's dpi, so
    /// that a drag starts after the same physical distance on every screen. Default 10.
    float dragThreshold = 10.f;
    /// Selected when an input module activates and nothing is selected. Settable in the scene.
    Ref<Engine::SceneObject> firstSelectedGameObject;

    /// The drag threshold in pixels of the render resolution, for the current screen.
    float PixelDragThreshold() const;

    Engine::SceneObject* CurrentSelectedGameObject() const { return currentSelected.Get(); }
    Engine::SceneObject* FirstSelectedGameObject() const { return firstSelectedGameObject.Get(); }
    /// Deselects the old object and selects the new one (null selects nothing); a selection change
    /// requested while one is being delivered is ignored.
    void SetSelectedGameObject(Engine::SceneObject* selected, BaseEventData& eventData);
    void SetSelectedGameObject(Engine::SceneObject* selected);

    /// Asks every running raycaster for the objects under the pointer and ranks them, best first:
    /// a raycaster's sort order priority (canvas sorting order), then its render order priority, then
    /// the results' sorting layer and order, then depth within one raycaster (higher drawn on top),
    /// then distance (nearer first), then the order in which they were reported. `results` is
    /// cleared first; its storage is reused, so a frame allocates nothing once it has grown.
    void RaycastAll(PointerEventData& eventData, std::vector<RaycastResult>& results);

    /// The module that processes input, or null.
    BaseInputModule* CurrentInputModule() const;
    /// True when the pointer with this id is over an object.
    bool IsPointerOverGameObject(int pointerId) const;

    /// One frame: update the modules, switch to the one that should be active, process input.
    /// Called by the runtime's EventSystemRunner; does nothing unless this is the current one.
    void Tick();

    void OnEnable() override;
    void OnDisable() override;

private:
    void ChangeEventModule(BaseInputModule* module);

    EventSystemRunner& Runner() const;

    mutable EventSystemRunner* runner = nullptr; // the runtime's, which outlives its components
    Ref<Engine::SceneObject> currentSelected;
    Ref<BaseInputModule> currentInputModule;
    BaseEventData dummyEventData{this};
    bool selectionGuard = false;
};

} // namespace Engine
