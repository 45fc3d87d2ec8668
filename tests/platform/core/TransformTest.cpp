/*
 * Checks how an object's pose, scale and active state combine with those of its parent, and how
 * counters report that a pose may have changed. The first tests share a parent that is moved,
 * turned and scaled, so an error in any of the three shows up in the numbers. The counter tests
 * build a small tree, take a snapshot of the counters, make one change and compare.
 */
#include "platform/core/Transform.h"

#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/TestRuntime.h"

namespace {

using Engine::Vector3;
namespace Math = Engine::Math;

// Compares each axis on its own so a failure names the component; the tolerance absorbs the float
// rounding that rotations bring.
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
    // Must stay declared before the two references: members are initialised in declaration order,
    // and both objects are created through it.
    Testing::TestRuntime runtime;
    Engine::SceneObject& parent = runtime.Create("parent");
    Engine::SceneObject& child = runtime.Create("child");
};

TEST_F(TransformTest, WorldPoseComposesThroughTheParent) {
    child.SetParent(&parent, false);
    child.Transform().SetLocalPosition({0.f, 0.f, 1.f});
    // The parent faces +X and doubles sizes: one unit forward locally is two units along +X.
    ExpectNear(child.Transform().Position(), {12.f, 0.f, 0.f});
    // A yaw of 90 degrees takes +Z to +X and +X to -Z, which gives the child these two directions.
    ExpectNear(child.Transform().Forward(), {1.f, 0.f, 0.f});
    ExpectNear(child.Transform().Right(), {0.f, 0.f, -1.f});
    ExpectNear(child.Transform().LossyScale(), {2.f, 2.f, 2.f});
    // The way back: (12, 0, 0) less the parent's position is (2, 0, 0), turned back it is (0, 0,
    // 2), and halved (0, 0, 1).
    ExpectNear(parent.Transform().InverseTransformPoint(child.Transform().Position()), {0.f, 0.f, 1.f});
}

// The second argument of SetParent picks the pose that survives: true keeps the world pose and
// recomputes the local one, false keeps the local pose and lets the world one move.
TEST_F(TransformTest, SetParentKeepsTheWorldOrTheLocalPose) {
    child.Transform().SetPosition({1.f, 2.f, 3.f});
    child.SetParent(&parent, true);
    ExpectNear(child.Transform().Position(), {1.f, 2.f, 3.f});
    // Under a parent of scale 2 the world scale stays 1 only if the local scale becomes 0.5.
    ExpectNear(child.Transform().LossyScale(), {1.f, 1.f, 1.f});
    ExpectNear(child.Transform().Forward(), Math::kForward);

    child.SetParent(nullptr, false);
    const Vector3 local = child.Transform().LocalPosition();
    child.SetParent(&parent, false);
    ExpectNear(child.Transform().LocalPosition(), local);
}

TEST_F(TransformTest, SetPositionAndRotationUnderARotatedParent) {
    child.SetParent(&parent, false);
    // The setter has to undo the whole parent pose: the offset (-10, 5, 0) becomes the local
    // position (0, 2.5, -5).
    child.Transform().SetPosition({0.f, 5.f, 0.f});
    ExpectNear(child.Transform().Position(), {0.f, 5.f, 0.f});
    child.Transform().SetRotation(Math::kIdentity);
    ExpectNear(child.Transform().Forward(), Math::kForward);
    // Cancelling the parent's 90 degrees takes a local yaw of -90, which is reported as 270.
    ExpectNear(child.Transform().LocalEulerAngles(), {0.f, 270.f, 0.f}, 1e-3f);
}

TEST_F(TransformTest, ReparentingUnderADescendantIsRefused) {
    child.SetParent(&parent);
    // Accepting this would close a loop of parents; the call leaves the parent a root and logs a
    // single error.
    parent.SetParent(&child);
    EXPECT_EQ(parent.Parent(), nullptr);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "descendant"), 1);
}

TEST_F(TransformTest, ParentingUnderAnInactiveObjectDeactivatesInHierarchy) {
    parent.SetActive(false);
    child.SetParent(&parent);
    // The object's own flag is untouched by its parent's, so leaving the inactive parent is enough
    // to make it active again.
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());
    child.SetParent(nullptr);
    EXPECT_TRUE(child.ActiveInHierarchy());
}

} // namespace

namespace {

// A reader that kept a derived pose asks the counters whether it still holds: a change anywhere above
// an object counts for the object and everything under it, and nothing else does.
struct Chain {
    Testing::TestRuntime runtime;
    Engine::SceneObject& root = runtime.Create("root");
    Engine::SceneObject& middle = runtime.Create("middle", &root);
    Engine::SceneObject& leaf = runtime.Create("leaf", &middle);
    // A sibling of the middle object, there to show that a change in one branch doesn't count in
    // the other.
    Engine::SceneObject& aside = runtime.Create("aside", &root);
};

struct Counts {
    std::uint64_t own;
    std::uint64_t parents;
};
Counts CountsOf(const Engine::SceneObject& object) {
    return {object.Transform().OwnChanges(), object.Transform().ParentChanges()};
}

TEST(TransformChangeCounters, ACountedChangeMarksTheObjectAndEverythingBelowIt) {
    // Each flag tells whether that counter must differ after the change. The table asks only
    // whether it moved, not by how much.
    struct Case {
        const char* what;
        void (*change)(Chain&);
        bool middleOwn, middleParents, leafParents, asideParents;
    };
    // In the row that reparents the middle object, its parent counter must move but its own must
    // not: its local pose is kept, while the chain it composes through is new.
    const Case cases[] = {
        {"the root moves",
         [](Chain& c) {
             c.root.Transform().SetLocalPosition({1.f, 0.f, 0.f});
         },
         false, true, true, true},
        {"the root turns",
         [](Chain& c) {
             c.root.Transform().SetLocalEulerAngles({0.f, 30.f, 0.f});
         },
         false, true, true, true},
        {"the root grows",
         [](Chain& c) {
             c.root.Transform().SetLocalScale({2.f, 2.f, 2.f});
         },
         false, true, true, true},
        {"the middle moves",
         [](Chain& c) {
             c.middle.Transform().SetPosition({0.f, 3.f, 0.f});
         },
         true, false, true, false},
        {"the middle moves under another parent", [](Chain& c) { c.middle.SetParent(&c.aside, false); },
         false, true, true, false},
        {"the root is set to the pose it has",
         [](Chain& c) {
             // A new object already has unit scale, so this write changes nothing and must not
             // count.
             c.root.Transform().SetLocalScale({1.f, 1.f, 1.f});
         },
         false, false, false, false},
        {"the leaf moves",
         [](Chain& c) {
             // The leaf's own counter isn't in the table; this row shows that a move neither
             // travels upward nor counts as a parent change for the object itself.
             c.leaf.Transform().SetLocalPosition({0.f, 0.f, 1.f});
         },
         false, false, false, false},
        {"the middle's whole local pose is set, only its rotation new",
         [](Chain& c) {
             const Engine::Transform& t = c.middle.Transform();
             // The current position is handed back, so the rotation alone has to be enough to
             // count.
             c.middle.Transform().SetLocalPose(t.LocalPosition(), Engine::Math::Euler({0.f, 45.f, 0.f}));
         },
         true, false, true, false},
        {"the middle's whole local pose is set to the one it has",
         [](Chain& c) {
             const Engine::Transform& t = c.middle.Transform();
             c.middle.Transform().SetLocalPose(t.LocalPosition(), t.LocalRotation());
         },
         false, false, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A new tree for each case keeps one change from leaking into the next, and the snapshots
        // make the counters' starting values irrelevant.
        Chain c;
        const Counts middle = CountsOf(c.middle);
        const Counts leaf = CountsOf(c.leaf);
        const Counts aside = CountsOf(c.aside);
        test.change(c);
        EXPECT_EQ(CountsOf(c.middle).own != middle.own, test.middleOwn);
        EXPECT_EQ(CountsOf(c.middle).parents != middle.parents, test.middleParents);
        EXPECT_EQ(CountsOf(c.leaf).parents != leaf.parents, test.leafParents);
        EXPECT_EQ(CountsOf(c.aside).parents != aside.parents, test.asideParents);
    }
}

TEST(TransformChangeCounters, ALeafMovedCountsAsItsOwnChange) {
    Chain c;
    const Counts before = CountsOf(c.leaf);
    c.leaf.Transform().SetLocalPosition({0.f, 0.f, 1.f});
    c.leaf.Transform().SetLocalPosition({0.f, 0.f, 1.f}); // the same again: no change
    // Two calls, one step: the second write equals the stored position and adds nothing.
    EXPECT_EQ(CountsOf(c.leaf).own, before.own + 1);
    EXPECT_EQ(CountsOf(c.leaf).parents, before.parents);
}

} // namespace
