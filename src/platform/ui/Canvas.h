#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"

#include <vector>

namespace Engine {

class Graphic;
class RectTransform;
class Scene;

/// How a canvas is placed. Both screen-space modes cover the screen, with world space equal to screen
/// pixels; ScreenSpaceCamera is kept apart so that the renderer can later draw it through its camera
/// at a plane distance. A WorldSpace canvas is an ordinary object whose rectangle is its sizeDelta.
enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

/// The root of a UI tree: the renderer draws the graphics below an enabled canvas, canvas after canvas
/// in sorting order, and the event system hit-tests them in the reverse order. A canvas with a canvas
/// above it (nested) belongs to its root canvas: it is drawn in hierarchy order with it, and disabling it
/// hides its subtree. A root screen-space canvas drives its own RectTransform: its rectangle is the
/// screen divided by the scale factor and its Transform is placed so that canvas units times the scale
/// factor are screen pixels. Such a canvas is meant to be a root object or under unscaled, unrotated
/// parents. Owned by its object.
class Canvas final : public Behaviour {
public:
    CanvasRenderMode RenderMode() const { return renderMode; }
    void SetRenderMode(CanvasRenderMode mode);

    /// Root canvases draw in ascending sorting order, so a higher order is drawn over a lower one.
    /// Canvases of equal order draw in hierarchy order. Default 0.
    int SortingOrder() const { return sortingOrder; }
    void SetSortingOrder(int order) { sortingOrder = order; }

    /// Screen pixels per canvas unit. For a root screen-space canvas with an enabled CanvasScaler on its
    /// object this is the scaler's factor for the current screen; otherwise the value set here
    /// (default 1). A nested canvas uses its root's.
    float ScaleFactor() const;
    /// Rejects (and logs) a factor that is not a positive finite number; the old value stays.
    void SetScaleFactor(float factor);

    /// True when no canvas sits on an object above this one.
    bool IsRootCanvas() const;
    /// The top-most canvas of the chain this canvas belongs to (itself when root).
    Canvas* RootCanvas();
    /// The size of the canvas's rectangle in canvas units: the screen size divided by the scale factor
    /// for a root screen-space canvas, its RectTransform's rectangle size otherwise.
    Vector2 Size() const;
    /// The canvas's RectTransform, added on first use if the object has none.
    Engine::RectTransform& RectTransform();

    /// Places a root screen-space canvas on the screen and lays out every RectTransform in its active
    /// tree, parents first. Runs at LateUpdate; the renderer and the event system may call it after
    /// changing the screen. On a nested canvas it lays out its root's tree.
    void UpdateLayout();

    /// Fills `out` (cleared first) with the graphics this canvas draws, in drawing order: active and
    /// enabled graphics of its active subtree, an object's before its children's, skipping subtrees of
    /// disabled nested canvases. Only meaningful for a root canvas, which draws its nested ones too.
    void CollectGraphics(std::vector<Graphic*>& out) const;

    /// Fills `out` (cleared first) with the scene's active and enabled root canvases in drawing order:
    /// ascending sorting order, equal orders in hierarchy order.
    static void CollectInDrawOrder(const Scene& scene, std::vector<Canvas*>& out);

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    friend class Engine::RectTransform;

    /// True for a root canvas in a screen-space mode, whose RectTransform follows the screen.
    bool DrivesRectTransform() const;
    /// Sets the Transform of a canvas that drives its RectTransform: position, no rotation, scale.
    void DrivePose();
    Vector2 ScreenSize() const;

    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    float scaleFactor = 1.f;
};

} // namespace Engine
