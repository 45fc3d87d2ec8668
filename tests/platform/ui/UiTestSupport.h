/*
 * Shared helpers for the UI tests: they build screens, sprites and RectTransform objects, and
 * compare vectors and rectangles within a tolerance. Objects are created through the caller's
 * runtime or parent and returned by reference, so the caller must keep that runtime alive while
 * using them. The comparisons use non-fatal checks, which lets one run report all differing
 * components.
 */
#pragma once

#include "platform/core/SceneObject.h"
#include "platform/core/Sprite.h"
#include "platform/core/Texture.h"
#include "platform/math/Math.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace UiTest {

/// A runtime whose screen is `width` × `height` pixels.
inline Engine::RuntimeSettings Screen(int width, int height) {
    // Starts from the default settings and replaces just the display size.
    Engine::RuntimeSettings settings;
    settings.display.width = width;
    settings.display.height = height;
    return settings;
}

inline std::shared_ptr<const Engine::Sprite> MakeSprite(int width, int height) {
    // Four bytes per pixel, so a 2 × 3 sprite needs 24. Widening before the multiplication keeps
    // the product from overflowing int.
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    auto texture = std::make_shared<const Engine::Texture>("pixels", width, height,
                                                           std::vector<std::uint8_t>(size, 255));
    return std::make_shared<const Engine::Sprite>("sprite", texture);
}

/// A root object with a RectTransform and no canvas: its rectangle is its sizeDelta about its pivot.
inline Engine::RectTransform& MakePanel(Testing::TestRuntime& runtime, const Engine::Vector2& size,
                                        const Engine::Vector2& pivot = {0.5f, 0.5f}) {
    auto& rect = runtime.Create("panel").AddComponent<Engine::RectTransform>();
    rect.SetSizeDelta(size);
    rect.SetPivot(pivot);
    return rect;
}

// Leaves the layout values at the component's defaults, which callers rely on when they set just a
// few of them.
inline Engine::RectTransform& MakeChild(Engine::SceneObject& parent, const std::string& name = "child") {
    return parent.CreateChild(name).AddComponent<Engine::RectTransform>();
}

// A failure is reported at the lines in here, so callers that loop over cases add a SCOPED_TRACE.
// The tolerance is absolute: from 1024 upwards neighbouring floats are more than 1e-4 apart, so
// the default then demands equality. NaN fails the check.
inline void ExpectVector(const Engine::Vector2& actual, const Engine::Vector2& expected,
                         float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

inline void ExpectRect(const Engine::Rect& actual, const Engine::Rect& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

// Drops z, which layout does not control, so positions can be compared in the parent's plane.
inline Engine::Vector2 LocalXY(const Engine::RectTransform& rect) {
    const Engine::Vector3& local = rect.Transform().LocalPosition();
    return {local.x, local.y};
}

} // namespace UiTest
