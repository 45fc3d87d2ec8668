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
class RectTransform;

/// The raycaster of a canvas: it reports the canvas's graphics under a pointer, by rectangle, each
/// with its drawing depth (graphics drawn later lie on top), and ranks its canvas against other
/// canvases by sorting order. Add it to the object of a root screen-space canvas. The graphics and
/// their screen placement are read once per frame, at the first raycast of the frame, from the layout
/// the canvas made at the end of the previous frame (elements moved since are seen from the next
/// frame on), so that many pointers over many graphics cost one pass over the canvas plus a few
/// arithmetic tests per graphic. World-space canvases are not hit (they need a camera projection).
/// Owned by its object.
class GraphicRaycaster final : public BaseRaycaster {
public:
    /// Skip graphics turned so that their back faces the screen. Default true.
    bool ignoreReversedGraphics = true;

    void Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) override;
    int SortOrderPriority() const override;
    int RenderOrderPriority() const override;

    /// The canvas on this object, or null.
    Engine::Canvas* Canvas() const;

    void Awake() override;

private:
    /// A graphic's rectangle as the screen sees it: screen point p hits when the solution (u, v) of
    /// origin + u·axisX + v·axisY = p lies in `rect`. `boundsMin`/`boundsMax` enclose it on the screen,
    /// so that most points are turned away by four comparisons.
    struct HitShape {
        Graphic* graphic;
        Engine::Rect rect;
        Vector2 origin;
        Vector2 axisX;
        Vector2 axisY;
        float determinant;
        Vector2 boundsMin;
        Vector2 boundsMax;
        int depth;
    };

    /// What one object of the canvas's tree holds, found once and reused while its components stay
    /// the same (compared by instance id, so a recycled address never passes for the old object).
    struct NodeCache {
        std::uint64_t objectId = 0;
        std::uint64_t firstComponentId = 0;
        std::uint64_t lastComponentId = 0;
        std::size_t componentCount = 0;
        Graphic* graphic = nullptr;
        Engine::RectTransform* rectTransform = nullptr;
        Engine::Canvas* canvas = nullptr;
    };

    void RefreshShapes(Engine::Canvas& canvas);
    void Visit(const Engine::SceneObject& object, const Matrix4& parentWorld, const Engine::Rect& parentRect,
               int& depth);
    void WalkChildren(const Engine::SceneObject& object, const Matrix4& world, const Engine::Rect& rect,
                      int& depth);
    void AddShape(Graphic& graphic, const Engine::Rect& rect, const Matrix4& toWorld, int depth);
    NodeCache& CacheFor(const Engine::SceneObject& object);

    Ref<Engine::Canvas> canvasRef;
    std::vector<NodeCache> nodes; // in walk order
    std::size_t nodeCursor = 0;
    std::vector<HitShape> shapes;
    std::int64_t shapesFrame = -1;
};

} // namespace Engine
