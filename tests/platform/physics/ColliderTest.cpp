/*
 * Checks the closest-point, bounds and attachment results of the collider shapes, then casts rays
 * into a small scene. The main closest-point tests are table driven: a shape is built under
 * several poses, ToWorld carries the local query and expected points to world space, and
 * ClosestPoint must map one onto the other. Points inside a shape come back unchanged. The shape
 * tests read the collider straight after setup, while the raycast test steps the world first.
 */
#include "platform/physics/Collider.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestScene.h"

namespace {

using namespace PhysicsTesting;
using Engine::Quaternion;
using Engine::Vector3;

struct PoseCase {
    const char* name;
    Vector3 position;
    Vector3 euler;
    Vector3 scale;
};

struct ClosestCase {
    const char* name;
    Vector3 query;    // in the collider's unscaled local frame (times scale gives world offsets)
    Vector3 expected; // in the same frame
};

// Uses the object's full transform, so one table of local points serves each pose.
Vector3 ToWorld(const Engine::SceneObject& object, const Vector3& local) {
    return object.Transform().TransformPoint(local);
}

void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Scales are uniform because a sphere or capsule takes a single radius: under uneven scale the
// scaled local points would no longer lie on its surface. The box test adds its own uneven pose.
const PoseCase kPoses[] = {
    {"identity", {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}},
    {"moved and turned", {3.f, -2.f, 5.f}, {30.f, 45.f, 10.f}, {1.f, 1.f, 1.f}},
    {"uniformly scaled", {1.f, 1.f, 1.f}, {0.f, 90.f, 0.f}, {2.f, 2.f, 2.f}},
};

TEST(Collider, SphereClosestPointIsOnTheSurfaceOrThePointItself) {
    for (const PoseCase& pose : kPoses) {
        // A new runtime per pose keeps earlier objects out of the scene.
        Testing::TestRuntime t;
        Engine::SceneObject& object = t.Create("Sphere");
        object.Transform().SetPosition(pose.position);
        object.Transform().SetEulerAngles(pose.euler);
        object.Transform().SetLocalScale(pose.scale);
        auto& sphere = object.AddComponent<Engine::SphereCollider>();
        sphere.SetRadius(0.75f);
        sphere.SetCenter({0.f, 0.5f, 0.f});
        // The diagonal query is (2, 2, 0) away from the sphere's centre at y 0.5, so the surface
        // point lies 0.75 x 0.7071 = 0.53 along x and y, at (0.53, 1.03, 0). The centre itself
        // gives no direction to move along, so it must come back as it is.
        const ClosestCase cases[] = {
            {"outside along +x", {3.f, 0.5f, 0.f}, {0.75f, 0.5f, 0.f}},
            {"outside diagonal", {2.f, 2.5f, 0.f}, {0.75f * 0.70710678f, 0.5f + 0.75f * 0.70710678f, 0.f}},
            {"inside", {0.2f, 0.6f, -0.1f}, {0.2f, 0.6f, -0.1f}},
            {"on the surface", {0.f, 1.25f, 0.f}, {0.f, 1.25f, 0.f}},
            {"the centre", {0.f, 0.5f, 0.f}, {0.f, 0.5f, 0.f}},
        };
        for (const ClosestCase& c : cases) {
            ExpectNear(sphere.ClosestPoint(ToWorld(object, c.query)), ToWorld(object, c.expected),
                       std::string(pose.name) + " / " + c.name);
        }
    }
}

TEST(Collider, SphereUsesTheLargestScaleAxis) {
    Testing::TestRuntime t;
    Engine::SceneObject& object = t.Create("Sphere");
    object.Transform().SetLocalScale({1.f, 3.f, 2.f});
    auto& sphere = object.AddComponent<Engine::SphereCollider>();
    // The scale along x is 1, yet the largest axis sets the radius in all directions: 0.5 x 3 =
    // 1.5.
    ExpectNear(sphere.ClosestPoint({10.f, 0.f, 0.f}), {1.5f, 0.f, 0.f}, "x");
    EXPECT_FLOAT_EQ(sphere.WorldRadius(), 1.5f);
}

TEST(Collider, CapsuleClosestPointInEachDirection) {
    // Radius 0.5, height 3: the straight part runs from -1 to +1 along the axis.
    for (const PoseCase& pose : kPoses) {
        for (int direction = 0; direction < 3; ++direction) {
            Testing::TestRuntime t;
            Engine::SceneObject& object = t.Create("Capsule");
            object.Transform().SetPosition(pose.position);
            object.Transform().SetEulerAngles(pose.euler);
            object.Transform().SetLocalScale(pose.scale);
            auto& capsule = object.AddComponent<Engine::CapsuleCollider>();
            capsule.SetRadius(0.5f);
            capsule.SetHeight(3.f);
            capsule.SetDirection(direction);
            Vector3 along(0.f);
            along[direction] = 1.f;
            Vector3 side(0.f);
            // The next axis round, at right angles to the capsule's own: direction 2 wraps to X.
            side[(direction + 1) % 3] = 1.f;
            // The tip is at 1 + 0.5 = 1.5. The diagonal query is one unit along and one across
            // from the cap's centre at 1, which gives 1 + 0.354 along and 0.354 across.
            const ClosestCase cases[] = {
                {"beside the middle", side * 4.f, side * 0.5f},
                {"beside the straight part", along * 0.8f + side * 2.f, along * 0.8f + side * 0.5f},
                {"beyond the tip", along * 5.f, along * 1.5f},
                {"below the tip", -along * 5.f, -along * 1.5f},
                {"off the cap diagonally", along * 2.f + side * 1.f,
                 along * (1.f + 0.5f * 0.70710678f) + side * (0.5f * 0.70710678f)},
                {"inside the cap", along * 1.3f + side * 0.1f, along * 1.3f + side * 0.1f},
                {"inside the middle", side * 0.4f, side * 0.4f},
            };
            for (const ClosestCase& c : cases) {
                ExpectNear(capsule.ClosestPoint(ToWorld(object, c.query)), ToWorld(object, c.expected),
                           std::string(pose.name) + " / direction " + std::to_string(direction) + " / " +
                               c.name);
            }
        }
    }
}

TEST(Collider, CapsuleScaleAlongAndAcrossTheAxis) {
    Testing::TestRuntime t;
    Engine::SceneObject& object = t.Create("Capsule");
    object.Transform().SetLocalScale({2.f, 3.f, 1.f});
    auto& capsule = object.AddComponent<Engine::CapsuleCollider>(); // Y axis, r 0.5, h 2
    EXPECT_FLOAT_EQ(capsule.WorldRadius(), 1.f);                    // max(2, 1) × 0.5
    EXPECT_FLOAT_EQ(capsule.WorldSegmentLength(), 4.f);             // 2 × 3 − 2 × 1
    ExpectNear(capsule.ClosestPoint({0.f, 10.f, 0.f}), {0.f, 3.f, 0.f}, "tip");
    // Shorter than its two caps: a sphere.
    capsule.SetHeight(0.2f);
    // 0.2 x 3 - 2 x 1 = -1.4 is held at zero, so a sphere of radius 1 is left.
    EXPECT_FLOAT_EQ(capsule.WorldSegmentLength(), 0.f);
    ExpectNear(capsule.ClosestPoint({0.f, 10.f, 0.f}), {0.f, 1.f, 0.f}, "sphere");
}

TEST(Collider, BoxClosestPointOnFacesEdgesCornersAndInside) {
    // Uneven scale works for a box, because its faces stay at right angles and each axis can be
    // clamped on its own.
    const PoseCase poses[] = {
        kPoses[0],
        kPoses[1],
        {"non-uniform scale, turned", {-1.f, 2.f, 0.5f}, {0.f, 0.f, 35.f}, {2.f, 0.5f, 3.f}},
    };
    for (const PoseCase& pose : poses) {
        Testing::TestRuntime t;
        Engine::SceneObject& object = t.Create("Box");
        object.Transform().SetPosition(pose.position);
        object.Transform().SetEulerAngles(pose.euler);
        object.Transform().SetLocalScale(pose.scale);
        auto& box = object.AddComponent<Engine::BoxCollider>();
        box.SetSize({2.f, 1.f, 4.f});
        box.SetCenter({0.f, 0.5f, 0.f});
        // Locally the box spans -1 to 1 in x, 0 to 1 in y and -2 to 2 in z, as its centre is
        // raised by 0.5. A coordinate outside its span moves to the nearest end: (3, 3, 0) becomes
        // (1, 1, 0).
        const ClosestCase cases[] = {
            {"face", {0.f, 3.f, 0.5f}, {0.f, 1.f, 0.5f}},
            {"edge", {3.f, 3.f, 0.f}, {1.f, 1.f, 0.f}},
            {"corner", {-5.f, -5.f, -5.f}, {-1.f, 0.f, -2.f}},
            {"inside", {0.5f, 0.25f, 1.f}, {0.5f, 0.25f, 1.f}},
            {"on a face", {1.f, 0.5f, 0.f}, {1.f, 0.5f, 0.f}},
        };
        for (const ClosestCase& c : cases) {
            ExpectNear(box.ClosestPoint(ToWorld(object, c.query)), ToWorld(object, c.expected),
                       std::string(pose.name) + " / " + c.name);
        }
    }
}

TEST(Collider, BoundsCoverTheShape) {
    Testing::TestRuntime t;
    Engine::SceneObject& object = t.Create("Box");
    object.Transform().SetPosition({1.f, 0.f, 0.f});
    // A quarter turn about Z swaps the x and y sizes, so the half sizes become 1, 2 and 1 around
    // the centre (1, 0, 0).
    object.Transform().SetEulerAngles({0.f, 0.f, 90.f});
    auto& box = object.AddComponent<Engine::BoxCollider>();
    box.SetSize({4.f, 2.f, 2.f});
    const auto bounds = box.Bounds();
    ExpectNear(bounds.min, {0.f, -2.f, -1.f}, "min");
    ExpectNear(bounds.max, {2.f, 2.f, 1.f}, "max");
}

TEST(Collider, AttachedRigidbodyIsOnTheObjectOrAParent) {
    Testing::TestRuntime t;
    Engine::SceneObject& root = t.Create("Root");
    auto& body = root.AddComponent<Engine::Rigidbody>();
    Engine::SceneObject& child = t.Create("Child", &root);
    auto& childCollider = child.AddComponent<Engine::SphereCollider>();
    Engine::SceneObject& scenery = t.Create("Scenery");
    auto& staticCollider = scenery.AddComponent<Engine::BoxCollider>();
    // The child has no body of its own, so its parent's is found.
    EXPECT_EQ(childCollider.AttachedRigidbody(), &body);
    EXPECT_EQ(staticCollider.AttachedRigidbody(), nullptr);
}

TEST(Collider, CapsuleRefusesABadDirection) {
    Testing::TestRuntime t;
    auto& capsule = t.Create("Capsule").AddComponent<Engine::CapsuleCollider>();
    capsule.SetDirection(3);
    // The refused value leaves the Y axis in place, and the error is logged once.
    EXPECT_EQ(capsule.Direction(), 1);
    EXPECT_EQ(t.CountLines(Engine::LogType::Error, "direction 3"), 1);
}

TEST(PhysicsWorld, RaycastHitsTheNearestSolidColliderAndSkipsTriggers) {
    Testing::TestRuntime t;
    MakeFloor(t);
    Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 3.f, 0.f});
    // Without gravity the ball stays at y 3 during the step, which puts its top at 3.5 and the hit
    // at 10 - 3.5 = 6.5.
    ball.GetComponent<Engine::Rigidbody>()->SetUseGravity(false);
    Engine::SceneObject& zone = t.Create("Zone");
    zone.Transform().SetPosition({0.f, 6.f, 0.f});
    zone.AddComponent<Engine::SphereCollider>().SetIsTrigger(true);
    t.Step(kStep);
    auto hit = World(t).Raycast({0.f, 10.f, 0.f}, {0.f, -1.f, 0.f});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, ball.GetComponent<Engine::Collider>());
    EXPECT_NEAR(hit->distance, 6.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.y, 1.f, 1e-4f);
    auto withTriggers = World(t).Raycast({0.f, 10.f, 0.f}, {0.f, -1.f, 0.f}, 100.f, true);
    ASSERT_TRUE(withTriggers);
    // The trigger's top is at y 6.5, which makes it nearer than the ball once triggers count.
    EXPECT_EQ(withTriggers->collider, zone.GetComponent<Engine::Collider>());
    // A reach of 5 ends at y 5, above the ball, and the trigger passed on the way is skipped.
    EXPECT_FALSE(World(t).Raycast({0.f, 10.f, 0.f}, {0.f, -1.f, 0.f}, 5.f));
    // A zero direction leads nowhere and gives no hit.
    EXPECT_FALSE(World(t).Raycast({0.f, 10.f, 0.f}, {0.f, 0.f, 0.f}));
    // At x 5 the ray passes beside the ball and reaches the floor, whose top is at y 0.
    auto floorHit = World(t).Raycast({5.f, 10.f, 0.f}, {0.f, -1.f, 0.f});
    ASSERT_TRUE(floorHit);
    EXPECT_NEAR(floorHit->point.y, 0.f, 1e-4f);
}

} // namespace
