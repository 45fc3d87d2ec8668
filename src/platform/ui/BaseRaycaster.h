#pragma once

#include "platform/core/Component.h"
#include "platform/ui/RaycastResult.h"

#include <climits>
#include <vector>

namespace Engine {

class PointerEventData;
class SceneObject;

/// The base of everything that tells the event system which objects lie under a pointer (the graphic
/// raycaster of a canvas, a full-screen receiver, hit testers that only watch). While running it is
/// registered with the runtime's event system; the event system asks every registered raycaster for
/// each pointer it processes and ranks their results together (see EventSystem::RaycastAll).
/// Subclasses that override OnEnable or OnDisable call these first.
class BaseRaycaster : public Behaviour {
public:
    /// Appends the objects under the pointer of `eventData` to `resultAppendList`.
    virtual void Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) = 0;
    /// The camera object the results are seen from (its Transform gives position and forward), or
    /// null for screen-space results.
    virtual Engine::SceneObject* EventCamera() const { return nullptr; }
    /// Ranks this raycaster's results against another raycaster's: higher first. The lowest value
    /// (the default) ranks below every canvas.
    virtual int SortOrderPriority() const { return INT_MIN; }
    /// Second rank between raycasters of equal sort order priority: higher first.
    virtual int RenderOrderPriority() const { return INT_MIN; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    BaseRaycaster() = default;
};

} // namespace Engine
