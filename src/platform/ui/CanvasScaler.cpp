/*
 * Turns a screen size into the scale of a canvas, either a fixed factor or one derived from how
 * the screen compares with a reference resolution. The setters guard the stored values, so
 * ScaleFactorFor can divide by the reference sides and take logarithms without checking them
 * again. It only reads that state, so a changed setting shows in the next call.
 */
#include "platform/ui/CanvasScaler.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Engine {

namespace {

bool PositiveFinite(float value) {
    return std::isfinite(value) && value > 0.f;
}

} // namespace

void CanvasScaler::SetScaleFactor(float factor) {
    if (!PositiveFinite(factor)) {
        Runtime().Log().Error("CanvasScaler \"" + SceneObject().Name() + "\": SetScaleFactor(" +
                              std::to_string(factor) + ") refused; the factor must be a positive number");
        return;
    }
    scaleFactor = factor;
}

void CanvasScaler::SetReferenceResolution(const Vector2& resolution) {
    if (!PositiveFinite(resolution.x) || !PositiveFinite(resolution.y)) {
        Runtime().Log().Error("CanvasScaler \"" + SceneObject().Name() + "\": SetReferenceResolution(" +
                              std::to_string(resolution.x) + ", " + std::to_string(resolution.y) +
                              ") refused; both sides must be positive");
        return;
    }
    referenceResolution = resolution;
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
    // NaN must be caught first: both range comparisons below are false for it, so it would be
    // stored. Infinities do reach the range check and become 0 or 1.
    if (std::isnan(match)) {
        Runtime().Log().Error("CanvasScaler \"" + SceneObject().Name() +
                              "\": SetMatchWidthOrHeight(NaN) refused; the match must be 0…1");
        return;
    }
    if (match < 0.f || match > 1.f) {
        Runtime().Log().Warning("CanvasScaler \"" + SceneObject().Name() + "\": SetMatchWidthOrHeight(" +
                                std::to_string(match) + ") is outside 0…1 and was limited to it");
        match = std::clamp(match, 0.f, 1.f);
    }
    matchWidthOrHeight = match;
}

float CanvasScaler::ScaleFactorFor(const Vector2& screenSize) const {
    if (uiScaleMode == CanvasScaleMode::ConstantPixelSize) {
        return scaleFactor;
    }
    // A zero side would give a ratio of 0, whose logarithm is minus infinity, so such a screen is
    // treated as unscaled.
    if (!PositiveFinite(screenSize.x) || !PositiveFinite(screenSize.y)) {
        return 1.f;
    }
    const float widthRatio = screenSize.x / referenceResolution.x;
    const float heightRatio = screenSize.y / referenceResolution.y;
    // For a 1600 × 600 screen and an 800 × 600 reference the ratios are 2 and 1: Expand gives 1,
    // Shrink gives 2, and a match of 0.5 gives about 1.41.
    switch (screenMatchMode) {
    case Engine::ScreenMatchMode::Expand:
        return std::min(widthRatio, heightRatio);
    case Engine::ScreenMatchMode::Shrink:
        return std::max(widthRatio, heightRatio);
    case Engine::ScreenMatchMode::MatchWidthOrHeight:
        break;
    }
    // Blending in log space treats enlarging and shrinking alike: halfway between a width ratio of 2
    // and a height ratio of 0.5 is 1, where a plain average would give 1.25.
    const float logWidth = std::log2(widthRatio);
    const float logHeight = std::log2(heightRatio);
    return std::exp2(logWidth + (logHeight - logWidth) * matchWidthOrHeight);
}

} // namespace Engine
