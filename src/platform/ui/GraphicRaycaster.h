#pragma once

#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/ui/BaseRaycaster.h"
#include "platform/ui/Rect.h"

#include <cstdint>
#include <vector>

namespace Engine {

class Canvas;
class Graphic;

/// The raycaster of a canvas: it reports the canvas's graphics under a pointer, by rectangle, each
/// with its drawing depth (graphics drawn later lie on top), and ranks its canvas against other
/// canvases by sorting order. Add it to the object of a root screen-space canvas. The graphics and
/// their screen placement are read once per frame, at the first raycast of the frame, so that many
/// pointers over many graphics cost one pass over the canvas plus a few arithmetic tests per graphic.
/// World-space canvases are not hit (they need a camera projection). Owned by its object.
class GraphicRaycaster final : public BaseRaycaster {
public:
    /// Skip graphics turned so that their back faces the screen. Default true.
    bool ignoreReversedGraphics = true;

    void Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;
    int SortOrderPriority() const override;
    int RenderOrderPriority() const override;

    /// The canvas on this object, or null.
    Engine::Canvas* Canvas() const;

private:
    /// A graphic's rectangle as the screen sees it: screen point p hits when the solution (u, v) of
    /// origin + u·axisX + v·axisY = p lies in `rect`.
    struct HitShape {
        Graphic* graphic;
        Engine::Rect rect;
        Vector2 origin;
        Vector2 axisX;
        Vector2 axisY;
        float determinant;
        int depth;
    };

    void RefreshShapes(Engine::Canvas& canvas);

    std::vector<Graphic*> graphics;
    std::vector<HitShape> shapes;
    std::int64_t shapesFrame = -1;
};

} // namespace Engine
