/*
 * Holds PoseCache to exact agreement with Engine::Transform on a three-level chain of turned and
 * scaled objects. A pose is recorded with Commit; Check and Compare then tell whether the
 * Transform has left that record, and Position, Rotation and TransformPoint compute world values
 * from the cached parents. The tests go through one record after another, so each expectation
 * depends on the Commit before it.
 */
#include "platform/physics/PoseCache.h"

#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

using Engine::Quaternion;
using Engine::Vector3;
using Engine::Detail::PoseCache;

// Compares without a tolerance on purpose: a difference in the last bit would make an unmoved
// object look moved. A NaN component also fails, since it is unequal to itself.
bool SameBits(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool SameBits(const Quaternion& a, const Quaternion& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// A body two levels down a turned, scaled chain: what the cache computes from the parents' kept
// matrices has the bits of the Transform's own functions, so a kept pose never reads as a move.
class PoseCacheChain : public testing::Test {
protected:
    Testing::TestRuntime t;
    // The members initialise in declaration order, so the runtime must come first and each parent
    // before its child.
    Engine::SceneObject& level = t.Create("Level");
    Engine::SceneObject& human = t.Create("Human", &level);
    Engine::SceneObject& part = t.Create("Part", &human);

    void SetUp() override {
        level.Transform().SetLocalPosition({0.3f, -1.7f, 2.9f});
        level.Transform().SetLocalEulerAngles({10.f, 37.f, -5.f});
        human.Transform().SetLocalPosition({1.1f, 0.45f, -0.2f});
        human.Transform().SetLocalEulerAngles({-80.f, 12.f, 33.f});
        human.Transform().SetLocalScale({1.2f, 0.9f, 1.05f});
        part.Transform().SetLocalPosition({0.07f, 0.31f, -0.12f});
        part.Transform().SetLocalEulerAngles({5.f, -60.f, 91.f});
    }
};

TEST_F(PoseCacheChain, ComputesWhatTheTransformComputes) {
    PoseCache cache;
    Engine::Transform& transform = part.Transform();
    EXPECT_TRUE(cache.Check(transform)) << "nothing is known before the first record";
    cache.Commit(transform);
    EXPECT_FALSE(cache.Check(transform));
    EXPECT_TRUE(SameBits(cache.Position(transform), transform.Position()));
    EXPECT_TRUE(SameBits(cache.Rotation(transform), transform.Rotation()));
    const Vector3 centre{0.f, 0.2f, 0.01f};
    EXPECT_TRUE(SameBits(cache.TransformPoint(transform, centre), transform.TransformPoint(centre)));

    // Written as the write-back writes: the same locals as SetPosition and SetRotation give.
    const Vector3 position{0.5f, 1.25f, -3.5f};
    const Quaternion rotation = Engine::Math::Euler(20.f, 40.f, 60.f);
    // The twin shares the parent, so the Transform's own setters must arrive at the same local
    // pose for the same world pose.
    Engine::SceneObject& twin = t.Create("Twin", &human);
    twin.Transform().SetPosition(position);
    twin.Transform().SetRotation(rotation);
    cache.SetWorldPose(transform, position, rotation);
    EXPECT_TRUE(SameBits(transform.LocalPosition(), twin.Transform().LocalPosition()));
    EXPECT_TRUE(SameBits(transform.LocalRotation(), twin.Transform().LocalRotation()));
    // SetWorldPose does not record what it wrote; the change shows until the next Commit.
    EXPECT_TRUE(cache.Check(transform)) << "its own local pose changed";
    cache.Commit(transform);
    EXPECT_TRUE(SameBits(cache.CommittedPosition(), transform.Position()));
    EXPECT_TRUE(SameBits(cache.CommittedRotation(), transform.Rotation()));
}

TEST_F(PoseCacheChain, SeesAParentMoveAndAChangeOfParent) {
    PoseCache cache;
    Engine::Transform& transform = part.Transform();
    cache.Check(transform);
    cache.Commit(transform);
    // Only the grandparent moves, by 0.1 in y. The part's own local pose is untouched, so the
    // change has to be found further up the chain.
    level.Transform().SetLocalPosition({0.3f, -1.6f, 2.9f});
    EXPECT_EQ(cache.Compare(transform), PoseCache::Change::Parents);
    EXPECT_TRUE(cache.Check(transform));
    cache.Commit(transform);
    EXPECT_TRUE(SameBits(cache.Position(transform), transform.Position())) << "the kept matrices follow";
    part.SetParent(&level, true);
    // Compared with the pose committed after the level's move, a shorter chain gives the same
    // answer as a moved ancestor.
    EXPECT_EQ(cache.Compare(transform), PoseCache::Change::Parents);
}

} // namespace
