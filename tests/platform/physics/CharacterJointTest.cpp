/*
 * Runs a two-body pendulum through the physics world to check when a joint is made, dropped and
 * made again. The component and its joint in the world have separate lifetimes: the component
 * exists at once, while IsConnected turns true at a step when both bodies are present. The tests
 * set up the scene, step by kStep, then check the connection, the joint count or where the boxes
 * ended up.
 */
#include "platform/physics/CharacterJoint.h"

#include <gtest/gtest.h>

#include "PhysicsTestScene.h"

namespace {

using namespace PhysicsTesting;
using Engine::Vector3;

// An anchor box held still, and a box hanging below it by a joint at the anchor's bottom.
struct Pendulum {
    Testing::TestRuntime t;
    Engine::SceneObject* top = nullptr;
    Engine::SceneObject* bottom = nullptr;
    Engine::CharacterJoint* joint = nullptr;

    // The boxes are 1 high with centres at y 5 and 4, so they meet at 4.5, where the anchor sits:
    // 4 + 0.5.
    Pendulum() {
        top = &t.Create("Top");
        top->Transform().SetPosition({0.f, 5.f, 0.f});
        top->AddComponent<Engine::BoxCollider>().SetSize({0.5f, 1.f, 0.5f});
        // Kinematic, so neither gravity nor the pull of the joint moves it.
        top->AddComponent<Engine::Rigidbody>().SetIsKinematic(true);
        bottom = &t.Create("Bottom");
        bottom->Transform().SetPosition({0.f, 4.f, 0.f});
        bottom->AddComponent<Engine::BoxCollider>().SetSize({0.5f, 1.f, 0.5f});
        bottom->AddComponent<Engine::Rigidbody>();
        joint = &bottom->AddComponent<Engine::CharacterJoint>();
        // The joint can be set up after AddComponent because it is made at the first fixed step.
        joint->connectedBody = top->GetComponent<Engine::Rigidbody>();
        joint->anchor = {0.f, 0.5f, 0.f};
        joint->axis = {0.f, 1.f, 0.f};
        joint->swingAxis = {1.f, 0.f, 0.f};
    }
};

TEST(CharacterJoint, HoldsTheBodiesTogether) {
    Pendulum p;
    EXPECT_FALSE(p.joint->IsConnected()); // made at the first fixed step
    p.t.Step(kStep);
    EXPECT_TRUE(p.joint->IsConnected());
    EXPECT_EQ(World(p.t).JointCount(), 1u);
    p.t.StepFrames(100, kStep);
    EXPECT_NEAR(p.bottom->Transform().Position().y, 4.f, 0.05f);
    // A sideways push swings it but the anchor holds.
    p.bottom->GetComponent<Engine::Rigidbody>()->AddForce({3.f, 0.f, 0.f}, Engine::ForceMode::Impulse);
    p.t.StepFrames(50, kStep);
    // The box centre moves as it swings, so the anchor point is followed through the box's
    // position and rotation instead.
    const Vector3 anchor = p.bottom->Transform().TransformPoint({0.f, 0.5f, 0.f});
    EXPECT_NEAR(Engine::Math::Distance(anchor, {0.f, 4.5f, 0.f}), 0.f, 0.05f);
}

TEST(CharacterJoint, DestroyedJointLetsTheBodiesComeApart) {
    Pendulum p;
    p.t.StepFrames(20, kStep);
    Engine::Destroy(*p.joint);
    EXPECT_TRUE(p.joint->IsConnected()); // deferred to the end of the frame
    p.t.Step(kStep);
    EXPECT_EQ(World(p.t).JointCount(), 0u);
    p.t.StepFrames(50, kStep);
    EXPECT_LT(p.bottom->Transform().Position().y, 0.f); // fell away
    EXPECT_EQ(p.top->Transform().Position().y, 5.f);
}

TEST(CharacterJoint, BreakRemovesItAtOnceAndForGood) {
    Pendulum p;
    p.t.Step(kStep);
    // Unlike Destroy, this takes effect within the call, without a step.
    p.joint->Break();
    EXPECT_TRUE(p.joint->IsBroken());
    EXPECT_FALSE(p.joint->IsConnected());
    p.joint->Break();
    // Re-enabling the bodies does not make it again.
    auto& body = *p.bottom->GetComponent<Engine::Rigidbody>();
    // Toggling a body could let an unbroken joint connect again, as the next test shows for the
    // connected body.
    body.SetEnabled(false);
    body.SetEnabled(true);
    p.t.StepFrames(50, kStep);
    EXPECT_FALSE(p.joint->IsConnected());
    EXPECT_LT(p.bottom->Transform().Position().y, 0.f);
}

TEST(CharacterJoint, WaitsForTheConnectedBodyAndReconnectsAfterItReturns) {
    Pendulum p;
    p.t.Step(kStep);
    auto& topBody = *p.top->GetComponent<Engine::Rigidbody>();
    topBody.SetEnabled(false);
    // The connection is lost as soon as the body is disabled, before another step runs.
    EXPECT_FALSE(p.joint->IsConnected());
    p.t.Step(kStep);
    EXPECT_FALSE(p.joint->IsConnected());
    topBody.SetEnabled(true);
    p.t.Step(kStep);
    EXPECT_TRUE(p.joint->IsConnected());
    p.t.StepFrames(50, kStep);
    EXPECT_NEAR(p.bottom->Transform().Position().y, 4.f, 0.05f);
}

TEST(CharacterJoint, JointToTheWorldHoldsWhereItWasMade) {
    Testing::TestRuntime t;
    Engine::SceneObject& box = t.Create("Box");
    box.Transform().SetPosition({2.f, 3.f, 1.f});
    box.AddComponent<Engine::BoxCollider>();
    box.AddComponent<Engine::Rigidbody>();
    // With no connectedBody the joint ties the box to the world at y 3 + 0.5 = 3.5, so gravity
    // cannot pull it down.
    box.AddComponent<Engine::CharacterJoint>().anchor = {0.f, 0.5f, 0.f};
    t.StepFrames(100, kStep);
    const Vector3 anchor = box.Transform().TransformPoint({0.f, 0.5f, 0.f});
    EXPECT_NEAR(Engine::Math::Distance(anchor, {2.f, 3.5f, 1.f}), 0.f, 0.05f);
}

TEST(CharacterJoint, DestroyingABodyObjectRemovesItsJoint) {
    Pendulum p;
    p.t.Step(kStep);
    Engine::Destroy(*p.bottom);
    p.t.Step(kStep);
    EXPECT_EQ(World(p.t).JointCount(), 0u);
    // The body that remains is the top box's.
    EXPECT_EQ(World(p.t).BodyCount(), 1u);
    p.t.StepFrames(5, kStep);
}

} // namespace
