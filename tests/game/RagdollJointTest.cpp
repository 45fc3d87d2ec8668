/*
 * Checks how a joint guard turns hits into lost hit points and when it breaks its joint. Damage
 * arithmetic is tested by calling TakeHit directly, the rest through real collisions in a small
 * drop scene. There a probe on the ball notes the first collision, and the stepping loops stop on
 * it, so the guard's state can be read right after that hit.
 */
#include "game/RagdollJoint.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/TestRuntime.h"

namespace {

namespace Math = Engine::Math;
// One fixed step a frame lets a loop stop before a later step adds another hit.
constexpr double kFrame = 0.02;

// One hit on a guard with 1000 hit points and a threshold of 100.
struct HitCase {
    const char* name;
    float force;
    std::int32_t hpAfter;
    // A hit above the threshold is logged even when its damage truncates to 0.
    bool logsHp;
};

class RagdollJointHit : public ::testing::TestWithParam<HitCase> {};

// A force of 350 does 250 damage and leaves 750. At 100.99 the excess of 0.99 truncates to 0,
// where rounding would take a point. At exactly 100 the hit is ignored and nothing is logged.
TEST_P(RagdollJointHit, DamageIsTheForceAboveTheThresholdTruncated) {
    const HitCase& c = GetParam();
    Testing::TestRuntime runtime;
    auto& guard = runtime.Create("Elbow").AddComponent<RagdollJoint>();
    guard.ignoreDamageThreshould = 100.f;
    guard.HP = 1000;
    guard.TakeHit(c.force);
    EXPECT_EQ(guard.HP, c.hpAfter);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Log, "HP: "), c.logsHp ? 1 : 0);
    if (c.logsHp) {
        EXPECT_EQ(runtime.CountLines(Engine::LogType::Log, "HP: " + std::to_string(c.hpAfter)), 1);
    }
    EXPECT_FALSE(guard.broken);
}

INSTANTIATE_TEST_SUITE_P(Forces, RagdollJointHit,
                         ::testing::Values(HitCase{"WellAbove", 350.f, 750, true},
                                           HitCase{"JustAbove", 100.5f, 1000, true},
                                           HitCase{"AlmostOneAbove", 100.99f, 1000, true},
                                           HitCase{"Exactly", 100.f, 1000, false},
                                           HitCase{"Below", 40.f, 1000, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The guard is given no joint, so Reset has to find the one beside it.
TEST(RagdollJoint, ResetTakesTheJointOnItsObject) {
    Testing::TestRuntime runtime;
    Engine::SceneObject& object = runtime.Create("Knee");
    auto& joint = object.AddComponent<Engine::CharacterJoint>();
    auto& guard = object.AddComponent<RagdollJoint>();
    guard.Reset();
    EXPECT_EQ(guard.joint.Get(), &joint);
}

// Records the impulse of the first collision its object takes part in.
class ImpulseProbe : public Engine::Component {
public:
    // Also tells the stepping loops when to stop.
    int collisions = 0;
    Engine::Vector3 firstImpulse{0.f, 0.f, 0.f};
    void OnCollisionEnter(Engine::Collision& collision) override {
        // Later contacts raise the count but leave the first impulse alone.
        if (collisions++ == 0) {
            firstImpulse = collision.Impulse();
        }
    }
};

// A ball dropped on the ground, hanging under a kinematic anchor by a character joint.
struct DropScene {
    Testing::TestRuntime runtime;
    Engine::SceneObject* anchor = nullptr;
    Engine::SceneObject* ball = nullptr;
    Engine::CharacterJoint* joint = nullptr;
    RagdollJoint* guard = nullptr;
    ImpulseProbe* probe = nullptr;

    // Built under an inactive root, so the components wake once everything is wired. Without the
    // joint the guard has nothing to break and the ball falls freely.
    explicit DropScene(bool withJoint) {
        Engine::SceneObject& root = runtime.Create("Ragdoll");
        root.SetActive(false);
        Engine::SceneObject& ground = root.CreateChild("Ground");
        ground.Transform().SetPosition({0.f, -0.5f, 0.f});
        // One unit thick and centred at -0.5, so its top is at height 0.
        ground.AddComponent<Engine::BoxCollider>().SetSize({10.f, 1.f, 10.f});

        anchor = &root.CreateChild("Anchor");
        anchor->Transform().SetPosition({0.f, 2.f, 0.f});
        auto& anchorBody = anchor->AddComponent<Engine::Rigidbody>();
        // Kinematic, so gravity does not pull it down and the tests can move it by its transform.
        anchorBody.SetIsKinematic(true);

        ball = &root.CreateChild("Ball");
        ball->Transform().SetPosition({0.f, 1.5f, 0.f});
        ball->AddComponent<Engine::Rigidbody>().SetMass(5.f);
        ball->AddComponent<Engine::SphereCollider>().SetRadius(0.25f);
        probe = &ball->AddComponent<ImpulseProbe>();
        guard = &ball->AddComponent<RagdollJoint>();
        if (withJoint) {
            joint = &ball->AddComponent<Engine::CharacterJoint>();
            joint->connectedBody = &anchorBody;
            // In the ball's space this is 0.5 above its centre, which is 1.5 + 0.5 = 2, exactly
            // where the anchor stands. The joint starts without strain.
            joint->anchor = {0.f, 0.5f, 0.f};
            joint->swing1Limit = 170.f;
            joint->swing2Limit = 170.f;
            guard->joint = joint;
        }
        root.SetActive(true);
    }
};

// An impulse of 25 over a step of 0.02 s would be a force of 1250. The threshold keeps its
// default, and the expected value takes off the whole force.
TEST(RagdollJoint, ForceIsTheImpulseLengthOverTheFixedStep) {
    DropScene scene(false);
    scene.guard->HP = 1000000;
    // Without the joint the ball falls 1.25 m onto the ground.
    for (int frame = 0; frame < 100 && scene.probe->collisions == 0; ++frame) {
        scene.runtime.Step(kFrame);
    }
    ASSERT_GT(scene.probe->collisions, 0);
    const float force = Math::Magnitude(scene.probe->firstImpulse) / scene.runtime->Time().FixedDeltaTime();
    // A force below 1 would truncate to no damage, and the check below would prove nothing.
    ASSERT_GT(force, 1.f);
    EXPECT_EQ(scene.guard->HP, 1000000 - static_cast<std::int32_t>(force));
}

// The physics joint is gone as soon as the collision is handled, while the component is checked
// one frame later.
TEST(RagdollJoint, NoHitPointsLeftBreaksOnTheFirstCollisionAndTheBodiesComeApart) {
    DropScene scene(true);
    scene.guard->HP = 0;
    // No damage from the contact itself: a joint already out of hit points breaks anyway.
    scene.guard->ignoreDamageThreshould = 1e9f;
    // Lower the anchor until the hanging ball touches the ground.
    for (int frame = 0; frame < 200 && scene.probe->collisions == 0; ++frame) {
        // The ball's underside starts at 1.25 and sinks 0.01 a frame, so it lands after about 125
        // of the 200 frames allowed.
        const Engine::Vector3 at = scene.anchor->Transform().Position();
        scene.anchor->Transform().SetPosition(at - Engine::Vector3{0.f, 0.01f, 0.f});
        scene.runtime.Step(kFrame);
    }
    ASSERT_GT(scene.probe->collisions, 0);
    EXPECT_TRUE(scene.guard->broken);
    EXPECT_EQ(scene.runtime.CountLines(Engine::LogType::Log, "Joint broken"), 1);
    EXPECT_EQ(Engine::PhysicsWorld::Of(scene.runtime.Runtime()).JointCount(), 0u);
    scene.runtime.Step(kFrame);
    EXPECT_FALSE(scene.guard->joint) << "the joint component is destroyed";

    // The anchor flies off; the ball stays on the ground.
    scene.anchor->Transform().SetPosition({0.f, 10.f, 0.f});
    // After one second a freed ball rests near 0.25, its radius; one still joined would hang near
    // 9.5.
    scene.runtime.StepFrames(50, kFrame);
    EXPECT_LT(scene.ball->Transform().Position().y, 0.5f);

    // Broken: later collisions are ignored.
    const std::int32_t hp = scene.guard->HP;
    scene.guard->TakeHit(1000.f);
    EXPECT_EQ(scene.guard->HP, hp);
    EXPECT_EQ(scene.runtime.CountLines(Engine::LogType::Log, "Joint broken"), 1);
}

// The counterpart of the breaking test: the same slow landing, but with hit points to spare and a
// threshold of a million, so the joint must survive in the guard and in the physics world.
TEST(RagdollJoint, HitPointsLeftKeepTheJoint) {
    DropScene scene(true);
    scene.guard->HP = 1000000;
    scene.guard->ignoreDamageThreshould = 1000000.f;
    for (int frame = 0; frame < 200 && scene.probe->collisions == 0; ++frame) {
        const Engine::Vector3 at = scene.anchor->Transform().Position();
        scene.anchor->Transform().SetPosition(at - Engine::Vector3{0.f, 0.01f, 0.f});
        scene.runtime.Step(kFrame);
    }
    ASSERT_GT(scene.probe->collisions, 0);
    EXPECT_FALSE(scene.guard->broken);
    EXPECT_TRUE(scene.guard->joint);
    EXPECT_EQ(Engine::PhysicsWorld::Of(scene.runtime.Runtime()).JointCount(), 1u);
}

} // namespace
