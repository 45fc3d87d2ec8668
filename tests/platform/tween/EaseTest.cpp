/*
 * Checks the easing curves at chosen points inside the range, at both ends and outside it, and
 * checks the names of two curves. Points inside allow a small rounding error, while the ends must
 * be exact.
 */
#include "platform/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Engine::Ease;
using Engine::Easing::Evaluate;

struct EaseCase {
    Ease ease;
    float t;
    float expected; // the textbook curve's value
};

// Values of the usual curves (Penner's equations, which tweeny implements) at a few points.
const EaseCase kCases[] = {
    {Ease::Linear, 0.3f, 0.3f},
    {Ease::InQuad, 0.5f, 0.25f},
    {Ease::OutQuad, 0.5f, 0.75f},
    {Ease::OutQuad, 0.25f, 0.4375f},
    {Ease::InOutQuad, 0.25f, 0.125f},
    {Ease::InOutQuad, 0.75f, 0.875f},
    {Ease::InCubic, 0.5f, 0.125f},
    {Ease::OutCubic, 0.5f, 0.875f},
    {Ease::InOutCubic, 0.25f, 0.0625f},
    {Ease::InSine, 0.5f, 1.f - std::cos(0.25f * 3.14159265f)},
    {Ease::OutSine, 0.5f, std::sin(0.25f * 3.14159265f)},
    {Ease::InOutSine, 0.5f, 0.5f},
    {Ease::OutBack, 0.5f, 1.0876975f},
    {Ease::OutBounce, 0.5f, 0.765625f},
};

TEST(Ease, CurvesMatchTheirEquationsInside) {
    // For example, OutQuad at 0.25 is 1 - 0.75 * 0.75 = 0.4375. OutBack gives about 1.088 halfway,
    // so results above 1 must not be cut off; only the time is clamped.
    for (const EaseCase& c : kCases) {
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f)
            << Engine::Easing::Name(c.ease) << " at " << c.t;
    }
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    // Walks the enum by number up to InOutBounce, so a curve placed after that one would not be
    // checked until the bound is moved.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const auto ease = static_cast<Ease>(i);
        EXPECT_EQ(Evaluate(ease, 0.f), 0.f) << Engine::Easing::Name(ease);
        EXPECT_EQ(Evaluate(ease, 1.f), 1.f) << Engine::Easing::Name(ease);
        // Outside 0…1 the time is clamped.
        EXPECT_EQ(Evaluate(ease, -0.5f), 0.f) << Engine::Easing::Name(ease);
        EXPECT_EQ(Evaluate(ease, 1.5f), 1.f) << Engine::Easing::Name(ease);
        // NaN fails every ordered comparison, so clamping by comparisons alone may let it through;
        // the start value is expected.
        EXPECT_EQ(Evaluate(ease, std::nanf("")), 0.f) << Engine::Easing::Name(ease);
    }
}

TEST(Ease, NamesFollowTheEnum) {
    EXPECT_STREQ(Engine::Easing::Name(Ease::OutQuad), "OutQuad");
    EXPECT_STREQ(Engine::Easing::Name(Ease::InOutBounce), "InOutBounce");
}

} // namespace
