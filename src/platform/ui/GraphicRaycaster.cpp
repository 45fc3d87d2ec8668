/*
 * Finds the graphics of a canvas under a screen point. The first Raycast of a frame that passes
 * the canvas and screen checks calls RefreshShapes, which walks the active tree through Visit and
 * WalkChildren, carrying matrix and rectangle from parent to child, while AddShape flattens the
 * eligible graphics into a list. Later raycasts of that frame only test the list, from its end.
 * CacheFor pairs objects with slots by call order, so the walk must call it once per visited
 * object after nodeCursor is reset.
 */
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
    if (Engine::Canvas* cached = canvasRef.Get()) {
        return cached;
    }
    // Used while the reference is empty, for instance before Awake; the result is not stored, as
    // the method is const.
    return GetComponent<Engine::Canvas>();
}

void GraphicRaycaster::Awake() {
    canvasRef = GetComponent<Engine::Canvas>();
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

GraphicRaycaster::NodeCache& GraphicRaycaster::CacheFor(const Engine::SceneObject& object) {
    if (nodeCursor == nodes.size()) {
        nodes.emplace_back();
    }
    // The slot follows from the position in the walk, not from the object. When a child is
    // inserted or removed, the slots after it no longer match by id and are filled again, after
    // which they hit once more.
    NodeCache& node = nodes[nodeCursor++];
    const std::size_t count = object.ComponentCount();
    const std::uint64_t first = count > 0 ? object.ComponentAt(0).InstanceId() : 0;
    const std::uint64_t last = count > 0 ? object.ComponentAt(count - 1).InstanceId() : 0;
    if (node.objectId == object.InstanceId() && node.componentCount == count &&
        node.firstComponentId == first && node.lastComponentId == last) {
        return node;
    }
    // Components are only appended, so the same count and the same first and last ones are the same set.
    node = NodeCache{object.InstanceId(), first, last, count, nullptr, nullptr, nullptr};
    for (std::size_t i = 0; i < count; ++i) {
        Engine::Component& component = object.ComponentAt(i);
        if (!node.graphic) {
            node.graphic = dynamic_cast<Graphic*>(&component);
        }
        if (!node.rectTransform) {
            node.rectTransform = dynamic_cast<Engine::RectTransform*>(&component);
        }
        if (!node.canvas) {
            node.canvas = dynamic_cast<Engine::Canvas*>(&component);
        }
    }
    return node;
}

void GraphicRaycaster::Visit(const Engine::SceneObject& object, const Matrix4& parentWorld,
                             const Engine::Rect& parentRect, int& depth) {
    // Taken as a copy, because visiting children can grow `nodes`, which would leave a reference
    // to an element dangling.
    const NodeCache node = CacheFor(object);
    if (node.canvas && !node.canvas->Enabled()) {
        return; // a disabled nested canvas hides its subtree
    }
    // The layout's own rule (see RectTransform): the rectangle follows the parent's, the Transform
    // carries the position the last layout wrote.
    Engine::Rect rect{};
    if (const Engine::RectTransform* rt = node.rectTransform) {
        // The anchors take a share of the parent and sizeDelta is added. With a parent 800 wide,
        // anchors 0 and 1 and a sizeDelta of -20 the width is 780; with equal anchors the parent's
        // share is 0 and sizeDelta is the whole size.
        const Vector2 size = parentRect.Size() * (rt->AnchorMax() - rt->AnchorMin()) + rt->SizeDelta();
        // Puts the local origin on the pivot: a width of 780 with pivot 0.5 starts at x = -390.
        const Vector2 min = -rt->Pivot() * size;
        rect = {min.x, min.y, size.x, size.y};
    }
    const Engine::Transform& transform = object.Transform();
    const Matrix4 world =
        parentWorld * Math::TRS(transform.LocalPosition(), transform.LocalRotation(), transform.LocalScale());
    if (Graphic* graphic = node.graphic; graphic && graphic->IsActiveAndEnabled()) {
        // The depth is counted up even if AddShape turns the graphic away, so the numbers follow
        // the walk and do not shift when a raycast flag changes. It is passed by reference so that
        // the count runs on across subtrees.
        AddShape(*graphic, rect, world, depth++);
    }
    WalkChildren(object, world, rect, depth);
}

void GraphicRaycaster::WalkChildren(const Engine::SceneObject& object, const Matrix4& world,
                                    const Engine::Rect& rect, int& depth) {
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        const Engine::SceneObject& child = object.Child(i);
        // An inactive child is skipped with everything below it.
        if (child.ActiveInHierarchy()) {
            Visit(child, world, rect, depth);
        }
    }
}

void GraphicRaycaster::AddShape(Graphic& graphic, const Engine::Rect& rect, const Matrix4& toWorld,
                                int depth) {
    if (!graphic.RaycastTarget()) {
        return;
    }
    const Vector2 axisX(toWorld[0]);
    const Vector2 axisY(toWorld[1]);
    // The signed area that one local unit square covers on the screen; Raycast later divides by
    // it.
    const float determinant = axisX.x * axisY.y - axisY.x * axisX.y;
    const Vector3 worldX(toWorld[0]);
    const Vector3 worldY(toWorld[1]);
    const float axisLengthsSquared = glm::dot(worldX, worldX) * glm::dot(worldY, worldY);
    // Seen edge-on or scaled to nothing: the element covers no area of the screen.
    if (!(determinant * determinant > 1e-12f * axisLengthsSquared)) {
        return;
    }
    // The local z axis has turned round, as after half a turn about Y.
    if (ignoreReversedGraphics && toWorld[2].z < 0.f) {
        return;
    }
    const Vector2 origin(toWorld[3]);
    const Vector2 corners[] = {origin + axisX * rect.x + axisY * rect.y,
                               origin + axisX * (rect.x + rect.width) + axisY * rect.y,
                               origin + axisX * rect.x + axisY * (rect.y + rect.height),
                               origin + axisX * (rect.x + rect.width) + axisY * (rect.y + rect.height)};
    // All four corners are needed, since under rotation any of them can be the extreme one.
    Vector2 boundsMin = corners[0];
    Vector2 boundsMax = corners[0];
    for (const Vector2& corner : corners) {
        boundsMin = glm::min(boundsMin, corner);
        boundsMax = glm::max(boundsMax, corner);
    }
    shapes.push_back({&graphic, rect, origin, axisX, axisY, determinant, boundsMin, boundsMax, depth});
}

void GraphicRaycaster::RefreshShapes(Engine::Canvas& canvas) {
    // Emptied before the active check, so an inactive canvas does not keep the shapes of an
    // earlier frame.
    shapes.clear();
    nodeCursor = 0;
    const Engine::SceneObject& root = canvas.SceneObject();
    if (!root.ActiveInHierarchy()) {
        return;
    }
    // The root canvas's own rectangle and pose are the canvas's to decide.
    const Engine::Rect rootRect = canvas.RectTransform().Rect();
    const Matrix4 rootWorld = root.Transform().LocalToWorldMatrix();
    int depth = 0;
    (void)CacheFor(root);
    // The root's components are gone through directly, so each active graphic on it gets a shape,
    // with the canvas's rectangle and pose instead of values derived from a parent.
    for (std::size_t i = 0; i < root.ComponentCount(); ++i) {
        if (auto* graphic = dynamic_cast<Graphic*>(&root.ComponentAt(i));
            graphic && graphic->IsActiveAndEnabled()) {
            AddShape(*graphic, rootRect, rootWorld, depth++);
        }
    }
    WalkChildren(root, rootWorld, rootRect, depth);
}

void GraphicRaycaster::Raycast(PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
    Engine::Canvas* canvas = Canvas();
    if (!canvas || !canvas->IsActiveAndEnabled() || canvas->RenderMode() == CanvasRenderMode::WorldSpace) {
        return;
    }
    const Engine::Screen& screen = Runtime().Screen();
    const Vector2 p = eventData.position;
    // The upper bounds are exclusive: with a width of 1920, x = 1919.5 passes and 1920 does not.
    // The negated form also turns away NaN.
    if (!(p.x >= 0.f && p.y >= 0.f && p.x < static_cast<float>(screen.Width()) &&
          p.y < static_cast<float>(screen.Height()))) {
        return;
    }
    const std::int64_t frame = Runtime().Time().FrameCount();
    // The early returns above leave shapesFrame alone, so a pointer off the screen does not use up
    // the frame's refresh.
    if (frame != shapesFrame) {
        shapesFrame = frame;
        RefreshShapes(*canvas);
    }
    // Top-most first, as the results of one raycaster are ranked by depth. A graphic switched off
    // since the refresh is skipped.
    for (std::size_t i = shapes.size(); i-- > 0;) {
        const HitShape& shape = shapes[i];
        if (p.x < shape.boundsMin.x || p.y < shape.boundsMin.y || p.x > shape.boundsMax.x ||
            p.y > shape.boundsMax.y) {
            continue;
        }
        const float dx = p.x - shape.origin.x;
        const float dy = p.y - shape.origin.y;
        // Cramer's rule for the local point. With axisX (2, 0), axisY (0, 2) and determinant 4, an
        // offset of (10, 6) gives (20 / 4, 12 / 4) = (5, 3). AddShape has kept out determinants
        // too close to zero to divide by.
        const Vector2 local{(dx * shape.axisY.y - shape.axisY.x * dy) / shape.determinant,
                            (shape.axisX.x * dy - dx * shape.axisX.y) / shape.determinant};
        if (!shape.rect.Contains(local) || !shape.graphic->IsActiveAndEnabled()) {
            continue;
        }
        RaycastResult result;
        result.gameObject = &shape.graphic->SceneObject();
        result.module = this;
        result.distance = 0.f;
        // Counts results that other raycasters appended before: with three in the list, the first
        // hit here gets index 3.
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
