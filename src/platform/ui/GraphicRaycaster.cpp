#include "platform/ui/GraphicRaycaster.h"

#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

namespace Engine {

Engine::Canvas* GraphicRaycaster::Canvas() const {
    return GetComponent<Engine::Canvas>();
}

int GraphicRaycaster::SortOrderPriority() const {
    const Engine::Canvas* canvas = Canvas();
    return canvas && canvas->RenderMode() != CanvasRenderMode::WorldSpace
               ? canvas->SortingOrder()
               : BaseRaycaster::SortOrderPriority();
}

int GraphicRaycaster::RenderOrderPriority() const {
    return SortOrderPriority();
}

void GraphicRaycaster::RefreshShapes(Engine::Canvas& canvas) {
    canvas.CollectGraphics(graphics);
    shapes.clear();
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        Graphic* graphic = graphics[i];
        if (!graphic->RaycastTarget()) {
            continue;
        }
        Engine::RectTransform& rect = graphic->RectTransform();
        (void)rect.WorldCorners(); // brings the layout of the element and its parents up to date
        const Matrix4 toWorld = rect.Transform().LocalToWorldMatrix();
        const Vector2 axisX(toWorld[0]);
        const Vector2 axisY(toWorld[1]);
        const float determinant = axisX.x * axisY.y - axisY.x * axisX.y;
        const float axisLengths = Math::Magnitude(Vector3(toWorld[0])) * Math::Magnitude(Vector3(toWorld[1]));
        // Seen edge-on or scaled to nothing: the element covers no area of the screen.
        if (!(std::fabs(determinant) > 1e-6f * axisLengths)) {
            continue;
        }
        if (ignoreReversedGraphics && toWorld[2].z < 0.f) {
            continue;
        }
        shapes.push_back(
            {graphic, rect.Rect(), Vector2(toWorld[3]), axisX, axisY, determinant, static_cast<int>(i)});
    }
}

void GraphicRaycaster::Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
    Engine::Canvas* canvas = Canvas();
    if (!canvas || !canvas->IsActiveAndEnabled() || canvas->RenderMode() == CanvasRenderMode::WorldSpace) {
        return;
    }
    const Engine::Screen& screen = Runtime().Screen();
    const Vector2 p = eventData.position;
    if (!(p.x >= 0.f && p.y >= 0.f && p.x < static_cast<float>(screen.Width()) &&
          p.y < static_cast<float>(screen.Height()))) {
        return;
    }
    const std::int64_t frame = Runtime().Time().FrameCount();
    if (frame != shapesFrame) {
        shapesFrame = frame;
        RefreshShapes(*canvas);
    }
    // Top-most first, as the results of one raycaster are ranked by depth.
    for (std::size_t i = shapes.size(); i-- > 0;) {
        const HitShape& shape = shapes[i];
        const float dx = p.x - shape.origin.x;
        const float dy = p.y - shape.origin.y;
        const Vector2 local{(dx * shape.axisY.y - shape.axisY.x * dy) / shape.determinant,
                            (shape.axisX.x * dy - dx * shape.axisX.y) / shape.determinant};
        if (!shape.rect.Contains(local) || !shape.graphic->IsActiveAndEnabled()) {
            continue;
        }
        RaycastResult result;
        result.gameObject = &shape.graphic->SceneObject();
        result.module = this;
        result.distance = 0.f;
        result.index = static_cast<float>(resultAppendList.size());
        result.depth = shape.depth;
        result.sortingLayer = 0;
        result.sortingOrder = canvas->SortingOrder();
        result.worldPosition = Vector3(p.x, p.y, 0.f);
        result.worldNormal = Vector3(0.f, 0.f, -1.f);
        result.screenPosition = p;
        resultAppendList.push_back(result);
    }
}

} // namespace Engine
