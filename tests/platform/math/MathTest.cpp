/*
 * Pins down the conventions of the math helpers: angles in degrees, rotation order, and what
 * degenerate input gives. Most rotations are checked by turning kForward and comparing the
 * resulting direction, which avoids the sign ambiguity of quaternions.
 */
#include "platform/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Engine::Quaternion;
using Engine::Vector3;
namespace Math = Engine::Math;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A length of 0.00001 still gives zero while 0.00002 gives a full unit vector, which brackets the
// threshold from both sides.
TEST(Math, NormalizeGivesZeroAtOrBelowTheThreshold) {
    ExpectNear(Math::Normalize({3.f, 0.f, 4.f}), {0.6f, 0.f, 0.8f});
    ExpectNear(Math::Normalize({0.00001f, 0.f, 0.f}), {0.f, 0.f, 0.f});
    ExpectNear(Math::Normalize({0.00002f, 0.f, 0.f}), {1.f, 0.f, 0.f});
}

TEST(Math, CrossFollowsItsComponentFormula) {
    ExpectNear(Math::Cross({1.f, 2.f, 3.f}, {4.f, 5.f, 6.f}), {2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4});
    ExpectNear(Math::Cross(Math::kUp, Math::kForward), Math::kRight);
}

struct EulerCase {
    const char* name;
    Vector3 degrees;
    Vector3 forward;
};

class EulerTest : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerTest, EulerAnglesTurnForwardAsExpected) {
    ExpectNear(Math::Euler(GetParam().degrees) * Math::kForward, GetParam().forward);
}

// Positive pitch looks down and positive yaw looks right. In yawAfterPitch the pitch has already
// turned forward to (0, -1, 0), which lies on the yaw axis, so the yaw leaves it there.
INSTANTIATE_TEST_SUITE_P(Axes, EulerTest,
                         ::testing::Values(EulerCase{"pitchDown", {90.f, 0.f, 0.f}, {0.f, -1.f, 0.f}},
                                           EulerCase{"yawRight", {0.f, 90.f, 0.f}, {1.f, 0.f, 0.f}},
                                           EulerCase{"rollKeepsForward", {0.f, 0.f, 90.f}, {0.f, 0.f, 1.f}},
                                           EulerCase{"yawAfterPitch", {90.f, 90.f, 0.f}, {0.f, -1.f, 0.f}},
                                           EulerCase{"yawBack", {0.f, 180.f, 0.f}, {0.f, 0.f, -1.f}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Math, EulerAppliesZThenXThenY) {
    // Quaternion products apply from right to left, so this rolls 10 degrees, then pitches 20,
    // then yaws 30.
    const Quaternion composed = Math::AngleAxis(30.f, Math::kUp) * Math::AngleAxis(20.f, Math::kRight) *
                                Math::AngleAxis(10.f, Math::kForward);
    const Quaternion euler = Math::Euler(20.f, 30.f, 10.f);
    // q and -q are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::fabs(glm::dot(composed, euler)), 1.f, 1e-6f);
}

TEST(Math, ToEulerReadsBackTheAngles) {
    // Angles are expected back as positive values, so 350 must not return as -10. Pitch stays away
    // from 90 and 270, where yaw and roll turn about the same axis and cannot be told apart.
    const Vector3 cases[] = {
        {10.f, 20.f, 30.f}, {350.f, 5.f, 120.f}, {45.f, 270.f, 0.f}, {0.f, 0.f, 0.f}, {80.f, 190.f, 300.f}};
    for (const Vector3& degrees : cases) {
        ExpectNear(Math::ToEuler(Math::Euler(degrees)), degrees, 2e-3f);
    }
}

TEST(Math, LookRotationPointsForwardAndKeepsUp) {
    const Vector3 forward = Math::Normalize({1.f, 0.f, 1.f});
    const Quaternion rotation = Math::LookRotation(forward, Math::kUp);
    ExpectNear(rotation * Math::kForward, forward);
    ExpectNear(rotation * Math::kUp, Math::kUp);
    // Degenerate inputs stay usable.
    ExpectNear(Math::LookRotation(Math::kZero) * Math::kForward, Math::kForward);
    // Forward and up are parallel here and leave the roll undefined, so only the direction is
    // checked.
    ExpectNear(Math::LookRotation(Math::kUp, Math::kUp) * Math::kForward, Math::kUp);
}

TEST(Math, QuaternionLerpClampsItsFactorAndTakesTheShortArc) {
    const Quaternion a = Math::Euler(0.f, 0.f, 0.f);
    const Quaternion b = Math::Euler(0.f, 90.f, 0.f);
    ExpectNear(Math::Lerp(a, b, 2.f) * Math::kForward, b * Math::kForward);
    ExpectNear(Math::Lerp(a, b, -1.f) * Math::kForward, Math::kForward);
    ExpectNear(Math::Lerp(a, -b, 1.f) * Math::kForward, b * Math::kForward);
    // Mixing the components alone would give a length of about 0.92 here, so the result has to be
    // normalized.
    EXPECT_NEAR(glm::length(Math::Lerp(a, b, 0.5f)), 1.f, 1e-6f);
    ExpectNear(Math::Lerp(a, b, 0.5f) * Math::kForward, Math::Normalize({1.f, 0.f, 1.f}));
}

} // namespace
