#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace Engine {

/// How a CanvasScaler chooses the scale factor.
enum class CanvasScaleMode {
    /// A fixed number of screen pixels per canvas unit (ScaleFactor), whatever the screen.
    ConstantPixelSize,
    /// The canvas keeps the reference resolution's size in canvas units, fitted to the screen as the
    /// match mode says.
    ScaleWithScreenSize,
};

/// How ScaleWithScreenSize fits the reference resolution to a screen of another aspect.
enum class ScreenMatchMode {
    /// Blends, in log space, between matching the width (0) and matching the height (1).
    MatchWidthOrHeight,
    /// The whole reference resolution stays visible: the smaller of the two ratios.
    Expand,
    /// The reference resolution covers the screen: the larger of the two ratios.
    Shrink,
};

/// Decides the scale factor of the screen-space canvas on its object, so that a UI laid out for one
/// resolution fits other screens. The canvas asks it every time it lays out. The defaults are
/// ConstantPixelSize with factor 1 (a canvas unit is a pixel); the reference resolution defaults to
/// 800 × 600. Owned by its object; it does nothing on an object without a Canvas.
class CanvasScaler final : public Behaviour {
public:
    CanvasScaleMode UiScaleMode() const { return uiScaleMode; }
    void SetUiScaleMode(CanvasScaleMode mode) { uiScaleMode = mode; }

    /// The factor in ConstantPixelSize mode. Values that are not positive finite numbers are refused
    /// and logged; the old value stays.
    float ScaleFactor() const { return scaleFactor; }
    void SetScaleFactor(float factor);

    /// The resolution the UI was laid out for. Both sides must be positive; other values are refused
    /// and logged.
    const Vector2& ReferenceResolution() const { return referenceResolution; }
    void SetReferenceResolution(const Vector2& resolution);

    Engine::ScreenMatchMode ScreenMatchMode() const { return screenMatchMode; }
    void SetScreenMatchMode(Engine::ScreenMatchMode mode) { screenMatchMode = mode; }

    /// 0 matches the width, 1 the height; values between blend. Values outside 0…1 are limited to it
    /// with a warning; NaN is refused.
    float MatchWidthOrHeight() const { return matchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match);

    /// The scale factor for a screen of this size in pixels. A screen side that is not positive gives 1.
    float ScaleFactorFor(const Vector2& screenSize) const;

private:
    CanvasScaleMode uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    float scaleFactor = 1.f;
    Vector2 referenceResolution{800.f, 600.f};
    Engine::ScreenMatchMode screenMatchMode = Engine::ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.f;
};

} // namespace Engine
