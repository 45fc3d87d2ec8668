#include "platform/physics/ConvexDistance.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

namespace {

using Engine::Detail::ConvexDistance;

// A sphere's distance to each primitive in closed form, as Bullet's narrow phase sees the shapes: a
// capsule is a segment grown by its radius, a box has edges rounded by its margin (0.04 here).
struct DistanceCase {
    const char* name;
    btVector3 sphereCentre; // the sphere has radius 0.1
    int other;              // 0: sphere r 0.2, 1: capsule r 0.2 half-height 0.3 along Y, 2: box half 0.5
    float expected;
};

void PrintTo(const DistanceCase& c, std::ostream* out) {
    *out << c.name;
}

std::unique_ptr<btConvexShape> Other(int kind) {
    switch (kind) {
    case 0:
        return std::make_unique<btSphereShape>(0.2f);
    case 1:
        return std::make_unique<btCapsuleShape>(0.2f, 0.6f);
    default: {
        auto box = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        box->setMargin(0.04f);
        return box;
    }
    }
}

class SphereDistance : public testing::TestWithParam<DistanceCase> {};

TEST_P(SphereDistance, IsExactAndAgreesFromEitherSide) {
    const DistanceCase& c = GetParam();
    const btSphereShape sphere(0.1f);
    const std::unique_ptr<btConvexShape> other = Other(c.other);
    // The other shape turned and moved; the sphere's centre is given in its space.
    const btTransform otherPose(btQuaternion(btVector3(0, 0, 1), 0.7f), btVector3(1.f, -2.f, 0.5f));
    const btTransform spherePose(btQuaternion::getIdentity(), otherPose * c.sphereCentre);
    const auto ab = ConvexDistance(sphere, spherePose, *other, otherPose);
    const auto ba = ConvexDistance(*other, otherPose, sphere, spherePose);
    ASSERT_TRUE(ab.has_value());
    ASSERT_TRUE(ba.has_value());
    EXPECT_NEAR(*ab, c.expected, 1e-5f);
    EXPECT_NEAR(*ba, c.expected, 1e-5f);
}

const float kCorner = std::sqrt(2.f) * 0.11f - 0.04f - 0.1f; // to the rounded edge of the box

INSTANTIATE_TEST_SUITE_P(Cases, SphereDistance,
                         testing::Values(DistanceCase{"SphereApart", {0.5f, 0.f, 0.f}, 0, 0.2f},
                                         DistanceCase{"SphereOverlapping", {0.25f, 0.f, 0.f}, 0, -0.05f},
                                         DistanceCase{"CapsuleSide", {0.5f, 0.2f, 0.f}, 1, 0.2f},
                                         DistanceCase{"CapsuleCap", {0.f, 0.8f, 0.f}, 1, 0.2f},
                                         DistanceCase{"CapsuleInside", {0.05f, 0.f, 0.f}, 1, -0.25f},
                                         DistanceCase{"BoxFace", {0.7f, 0.f, 0.f}, 2, 0.1f},
                                         // A sharp box would touch here; the rounded one does not.
                                         DistanceCase{"BoxEdge", {0.57f, 0.57f, 0.f}, 2, kCorner},
                                         DistanceCase{"BoxInside", {0.3f, 0.f, 0.f}, 2, -0.3f}),
                         [](const testing::TestParamInfo<DistanceCase>& param) {
                             return std::string(param.param.name);
                         });

// Pairs without a sphere are measured by GJK.
TEST(ConvexDistance, BoxAgainstCapsuleByGjk) {
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    box.setMargin(0.04f);
    const btCapsuleShape capsule(0.2f, 0.6f);
    const btTransform boxPose = btTransform::getIdentity();
    const btTransform capsulePose(btQuaternion::getIdentity(), btVector3(1.f, 0.f, 0.f));
    const auto distance = ConvexDistance(box, boxPose, capsule, capsulePose);
    ASSERT_TRUE(distance.has_value());
    EXPECT_NEAR(*distance, 0.3f, 1e-3f);
}

} // namespace
