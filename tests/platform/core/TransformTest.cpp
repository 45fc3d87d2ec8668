/*
 * Checks how a scene object's pose, parent link and active state follow its place in the
 * hierarchy. The fixture gives the parent a non-trivial pose while the child starts unparented,
 * and each test then links the two and compares world or local values within a tolerance. The
 * runtime owns both objects and also counts the logged errors.
 */
#include "platform/core/Transform.h"

#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

using Engine::Vector3;
namespace Math = Engine::Math;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class TransformTest : public ::testing::Test {
protected:
    TransformTest() {
        parent.Transform().SetPosition({10.f, 0.f, 0.f});
        parent.Transform().SetEulerAngles({0.f, 90.f, 0.f});
        parent.Transform().SetLocalScale({2.f, 2.f, 2.f});
    }
    // Must stay declared before the two references, whose initialisers call Create on it.
    Testing::TestRuntime runtime;
    Engine::SceneObject& parent = runtime.Create("parent");
    Engine::SceneObject& child = runtime.Create("child");
};

TEST_F(TransformTest, WorldPoseComposesThroughTheParent) {
    child.SetParent(&parent, false);
    child.Transform().SetLocalPosition({0.f, 0.f, 1.f});
    // The parent faces +X and doubles sizes: one unit forward locally is two units along +X.
    ExpectNear(child.Transform().Position(), {12.f, 0.f, 0.f});
    ExpectNear(child.Transform().Forward(), {1.f, 0.f, 0.f});
    // A 90 degree yaw turns +Z into +X and +X into -Z.
    ExpectNear(child.Transform().Right(), {0.f, 0.f, -1.f});
    ExpectNear(child.Transform().LossyScale(), {2.f, 2.f, 2.f});
    ExpectNear(parent.Transform().InverseTransformPoint(child.Transform().Position()), {0.f, 0.f, 1.f});
}

TEST_F(TransformTest, SetParentKeepsTheWorldOrTheLocalPose) {
    child.Transform().SetPosition({1.f, 2.f, 3.f});
    child.SetParent(&parent, true);
    ExpectNear(child.Transform().Position(), {1.f, 2.f, 3.f});
    ExpectNear(child.Transform().LossyScale(), {1.f, 1.f, 1.f});
    ExpectNear(child.Transform().Forward(), Math::kForward);

    child.SetParent(nullptr, false);
    // Detaching kept the local pose, so this is still (-1.5, 1, -4.5), the world point (1, 2, 3)
    // seen from the parent.
    const Vector3 local = child.Transform().LocalPosition();
    child.SetParent(&parent, false);
    ExpectNear(child.Transform().LocalPosition(), local);
}

TEST_F(TransformTest, SetPositionAndRotationUnderARotatedParent) {
    child.SetParent(&parent, false);
    child.Transform().SetPosition({0.f, 5.f, 0.f});
    ExpectNear(child.Transform().Position(), {0.f, 5.f, 0.f});
    child.Transform().SetRotation(Math::kIdentity);
    ExpectNear(child.Transform().Forward(), Math::kForward);
    // World identity under a 90 degree yaw needs a local yaw of -90, which is reported as 270.
    ExpectNear(child.Transform().LocalEulerAngles(), {0.f, 270.f, 0.f}, 1e-3f);
}

TEST_F(TransformTest, ReparentingUnderADescendantIsRefused) {
    child.SetParent(&parent);
    // Accepting this would close a cycle, so the call must change nothing and log one error.
    parent.SetParent(&child);
    EXPECT_EQ(parent.Parent(), nullptr);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "descendant"), 1);
}

TEST_F(TransformTest, ParentingUnderAnInactiveObjectDeactivatesInHierarchy) {
    parent.SetActive(false);
    child.SetParent(&parent);
    // The object's own flag stays set; only the state derived from its ancestors changes.
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());
    child.SetParent(nullptr);
    EXPECT_TRUE(child.ActiveInHierarchy());
}

} // namespace
