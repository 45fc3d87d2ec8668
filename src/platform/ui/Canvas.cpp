/*
 * Places canvases on the screen, lays out their trees and lists what is to be drawn. A nested
 * canvas defers to the top-most canvas above it for scale factor and layout. UpdateLayout runs on
 * enable and in the root's LateUpdate, and handles the root rectangle before its descendants. For
 * drawing, CollectInDrawOrder picks the root canvases and CollectGraphics then lists the graphics
 * of one of them.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Engine {

namespace {

// Updates a child before its own children, which are placed relative to it. An inactive child cuts
// off its subtree, but a child without a RectTransform is still descended through.
void LayoutTree(const SceneObject& object) {
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        const SceneObject& child = object.Child(i);
        if (!child.ActiveInHierarchy()) {
            continue;
        }
        if (RectTransform* rect = child.GetComponent<RectTransform>()) {
            rect->UpdateLayout();
        }
        LayoutTree(child);
    }
}

void CollectFrom(const SceneObject& object, std::vector<Graphic*>& out) {
    for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
        auto* graphic = dynamic_cast<Graphic*>(&object.ComponentAt(i));
        if (graphic && graphic->IsActiveAndEnabled()) {
            out.push_back(graphic);
        }
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        const SceneObject& child = object.Child(i);
        if (!child.ActiveInHierarchy()) {
            continue;
        }
        // Only an object's children are tested here, so the enabled state of the canvas that
        // starts the walk is left to the caller.
        if (const Canvas* nested = child.GetComponent<Canvas>(); nested && !nested->Enabled()) {
            continue;
        }
        CollectFrom(child, out);
    }
}

} // namespace

void Canvas::SetRenderMode(CanvasRenderMode mode) {
    if (mode == renderMode) {
        return;
    }
    renderMode = mode;
    // Switching to world space leaves the last driven pose in place.
    if (DrivesRectTransform()) {
        DrivePose();
    }
}

float Canvas::ScaleFactor() const {
    const Engine::SceneObject* parent = SceneObject().Parent();
    // The recursion climbs canvas by canvas to the root, so a nested canvas ignores its own
    // scaleFactor and scaler.
    if (const Canvas* above = parent ? parent->GetComponentInParent<Canvas>(true) : nullptr) {
        return above->ScaleFactor();
    }
    if (renderMode != CanvasRenderMode::WorldSpace) {
        if (const CanvasScaler* scaler = GetComponent<CanvasScaler>(); scaler && scaler->Enabled()) {
            return scaler->ScaleFactorFor(ScreenSize());
        }
    }
    return scaleFactor;
}

void Canvas::SetScaleFactor(float factor) {
    // Size divides by this factor, so zero must not get in. The finite test also refuses NaN and
    // infinity.
    if (!(std::isfinite(factor) && factor > 0.f)) {
        Runtime().Log().Error("Canvas \"" + SceneObject().Name() + "\": SetScaleFactor(" +
                              std::to_string(factor) +
                              ") refused; the scale factor must be a positive number");
        return;
    }
    scaleFactor = factor;
}

bool Canvas::IsRootCanvas() const {
    const Engine::SceneObject* parent = SceneObject().Parent();
    return !parent || !parent->GetComponentInParent<Canvas>(true);
}

Canvas* Canvas::RootCanvas() {
    Canvas* root = this;
    for (const Engine::SceneObject* node = SceneObject().Parent(); node; node = node->Parent()) {
        if (Canvas* above = node->GetComponent<Canvas>()) {
            // No early exit: each canvas found higher up replaces the last, which leaves the
            // top-most.
            root = above;
        }
    }
    return root;
}

Vector2 Canvas::Size() const {
    if (DrivesRectTransform()) {
        // A 1920 x 1080 screen at scale factor 2 gives 960 x 540 canvas units.
        return ScreenSize() / ScaleFactor();
    }
    const auto* rect = GetComponent<Engine::RectTransform>();
    return rect ? rect->Rect().Size() : Vector2(0.f, 0.f);
}

Engine::RectTransform& Canvas::RectTransform() {
    if (auto* rect = GetComponent<Engine::RectTransform>()) {
        return *rect;
    }
    return SceneObject().AddComponent<Engine::RectTransform>();
}

void Canvas::UpdateLayout() {
    Canvas* root = RootCanvas();
    root->RectTransform().UpdateLayout();
    LayoutTree(root->SceneObject());
}

void Canvas::CollectGraphics(std::vector<Graphic*>& out) const {
    out.clear();
    if (SceneObject().ActiveInHierarchy()) {
        CollectFrom(SceneObject(), out);
    }
}

void Canvas::CollectInDrawOrder(const Scene& scene, std::vector<Canvas*>& out) {
    out.clear();
    for (std::size_t i = 0; i < scene.RootCount(); ++i) {
        scene.Root(i).GetComponentsInChildren<Canvas>(out, false);
    }
    std::erase_if(
        out, [](const Canvas* canvas) { return !canvas->IsActiveAndEnabled() || !canvas->IsRootCanvas(); });
    // Canvases were gathered in hierarchy order, and the stable sort keeps that order among
    // equals: A, B, C with orders 1, 0, 1 become B, A, C.
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
}

void Canvas::Awake() {
    // Called for its side effect: it adds a RectTransform when the object has none.
    RectTransform();
}

void Canvas::OnEnable() {
    UpdateLayout();
}

void Canvas::LateUpdate() {
    // The root's pass already covers nested canvases, so they skip it rather than lay out the same
    // tree again.
    if (IsRootCanvas()) {
        UpdateLayout();
    }
}

bool Canvas::DrivesRectTransform() const {
    return renderMode != CanvasRenderMode::WorldSpace && IsRootCanvas();
}

void Canvas::DrivePose() {
    if (!DrivesRectTransform()) {
        return;
    }
    const auto* rect = GetComponent<Engine::RectTransform>();
    const Vector2 pivot = rect ? rect->Pivot() : Vector2(0.5f, 0.5f);
    const Vector2 screen = ScreenSize();
    const float scale = ScaleFactor();
    // The position is that of the pivot: on a 1920 x 1080 screen, pivot (0.5, 0.5) gives (960,
    // 540, 0). The scale below then makes the canvas units from Size span the full screen in
    // pixels.
    Transform().SetPosition({screen.x * pivot.x, screen.y * pivot.y, 0.f});
    Transform().SetRotation(Math::kIdentity);
    Transform().SetLocalScale({scale, scale, scale});
}

Vector2 Canvas::ScreenSize() const {
    Engine::Screen& screen = Runtime().Screen();
    return {static_cast<float>(screen.Width()), static_cast<float>(screen.Height())};
}

} // namespace Engine
