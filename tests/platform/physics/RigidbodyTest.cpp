/*
 * Runs Rigidbody through short simulations and compares its motion with closed-form results of the
 * integrator, at a fixed step of 0.02 s. The tests build a fresh runtime, change settings through
 * the component, step the world and read the result back from the body or its Transform. The first
 * part covers motion, forces, constraints, kinematic bodies, sleeping and enabling. The later part
 * counts body builds, to tell settings applied to the existing Bullet body from changes that need
 * a new one.
 */
#include "platform/physics/Rigidbody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "PhysicsTestScene.h"

namespace {

using namespace PhysicsTesting;
using Engine::RigidbodyConstraints;
using Engine::Vector3;

TEST(Rigidbody, WorldIsAddedOnceAndCountsBodies) {
    Testing::TestRuntime t;
    MakeBall(t, "A", {0.f, 5.f, 0.f});
    MakeBall(t, "B", {3.f, 5.f, 0.f});
    Engine::PhysicsWorld& world = World(t);
    // Asking for the world again must give the same object; a second world would split the bodies
    // between two simulations.
    EXPECT_EQ(&world, &World(t));
    EXPECT_EQ(world.BodyCount(), 2u);
    EXPECT_EQ(world.ColliderCount(), 2u);
    EXPECT_EQ(world.Gravity(), Vector3(0.f, -9.81f, 0.f));
}

// Free fall: v = g·t exactly after N steps, and the semi-implicit Euler position.
TEST(Rigidbody, FreeFallMatchesGravityTimesTime) {
    // Every count gets its own runtime, so the world's step counter starts from zero and must end
    // equal to the number of steps.
    for (int steps : {1, 5, 25, 50}) {
        Testing::TestRuntime t;
        Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 100.f, 0.f});
        t.StepFrames(steps, kStep);
        auto& body = *ball.GetComponent<Engine::Rigidbody>();
        const float dt = static_cast<float>(kStep);
        const float n = static_cast<float>(steps);
        EXPECT_NEAR(body.Velocity().y, -9.81f * dt * n, 1e-4f) << steps << " steps";
        // Velocity is updated before position, so step k falls g·dt²·k and n steps fall
        // g·dt²·n(n+1)/2. For 50 steps that is 9.81 · 0.0004 · 1275 = 5.003 m, not the 4.905 m of
        // the continuous formula.
        EXPECT_NEAR(ball.Transform().Position().y, 100.f - 9.81f * dt * dt * n * (n + 1.f) / 2.f, 1e-3f)
            << steps << " steps";
        EXPECT_EQ(World(t).StepCount(), static_cast<std::uint64_t>(steps));
    }
}

TEST(Rigidbody, GravityOffAndWorldGravityChange) {
    Testing::TestRuntime t;
    Engine::SceneObject& floating = MakeBall(t, "Floating", {0.f, 10.f, 0.f});
    floating.GetComponent<Engine::Rigidbody>()->SetUseGravity(false);
    Engine::SceneObject& falling = MakeBall(t, "Falling", {5.f, 10.f, 0.f});
    // Changed after both bodies were made, so the new gravity has to reach a body that already
    // exists and still pass over the one with gravity off.
    World(t).SetGravity({0.f, 0.f, 2.f});
    t.StepFrames(10, kStep);
    EXPECT_EQ(floating.Transform().Position(), Vector3(0.f, 10.f, 0.f));
    EXPECT_NEAR(falling.GetComponent<Engine::Rigidbody>()->Velocity().z, 2.f * 0.2f, 1e-4f);
    // The old downward gravity must be replaced, not added to. Ten steps are 0.2 s, which gives
    // 0.4 m/s along z and no fall.
    EXPECT_NEAR(falling.Transform().Position().y, 10.f, 1e-6f);
}

TEST(Rigidbody, VelocityReadWriteMovesTheObject) {
    Testing::TestRuntime t;
    Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 0.f, 0.f});
    auto& body = *ball.GetComponent<Engine::Rigidbody>();
    body.SetUseGravity(false);
    body.SetVelocity({1.f, 2.f, -3.f});
    body.SetAngularVelocity({0.f, 1.5f, 0.f});
    EXPECT_EQ(body.Velocity(), Vector3(1.f, 2.f, -3.f));
    t.StepFrames(50, kStep); // one second
    const Vector3 p = ball.Transform().Position();
    EXPECT_NEAR(p.x, 1.f, 1e-4f);
    EXPECT_NEAR(p.y, 2.f, 1e-4f);
    EXPECT_NEAR(p.z, -3.f, 1e-4f);
    // The 0.05 is the angular drag the body has without being told. It divides the spin by 1.001
    // in each step, so 1.5 rad/s becomes about 1.427 after 50 steps.
    EXPECT_NEAR(body.AngularVelocity().y, 1.5f * std::pow(1.f / (1.f + 0.05f * 0.02f), 50.f), 1e-3f);
    // The turn is about 84 degrees by then; the loose bound only shows that the spin reaches the
    // Transform.
    EXPECT_GT(Engine::Math::Angle(ball.Transform().Rotation(), Engine::Math::kIdentity), 50.f);
}

TEST(Rigidbody, VelocitySetBeforeActivationIsKept) {
    Testing::TestRuntime t;
    Engine::SceneObject& ball = t.Create("Ball");
    // While the object is inactive its body is outside the world, so the component itself has to
    // hold the velocity and hand it over on activation. Then 5 m/s for 0.2 s gives 1 m.
    ball.SetActive(false);
    ball.AddComponent<Engine::SphereCollider>();
    auto& body = ball.AddComponent<Engine::Rigidbody>();
    body.SetUseGravity(false);
    body.SetVelocity({0.f, 0.f, 5.f});
    EXPECT_FALSE(body.IsInWorld());
    ball.SetActive(true);
    EXPECT_TRUE(body.IsInWorld());
    t.StepFrames(10, kStep);
    EXPECT_NEAR(ball.Transform().Position().z, 1.f, 1e-4f);
}

TEST(Rigidbody, LinearDragSlowsAsConfigured) {
    Testing::TestRuntime t;
    Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 0.f, 0.f});
    auto& body = *ball.GetComponent<Engine::Rigidbody>();
    body.SetUseGravity(false);
    body.SetDrag(2.f);
    body.SetVelocity({10.f, 0.f, 0.f});
    t.StepFrames(10, kStep);
    // Drag divides the speed by 1 + drag · dt per step: 1.04 here, so 10 m/s falls to about 6.76
    // in ten steps. In this form a large drag can't reverse the motion.
    EXPECT_NEAR(body.Velocity().x, 10.f * std::pow(1.f / (1.f + 2.f * 0.02f), 10.f), 1e-3f);
}

// The expected velocity serves as a flag per axis: a zero component demands that the axis stays
// put, any other value that it moves.
struct FreezeCase {
    RigidbodyConstraints constraints;
    Vector3 expectedVelocity; // after pushing with (1, 1, 1) and no gravity
};

TEST(Rigidbody, FrozenAxesDoNotMove) {
    const FreezeCase cases[] = {
        {RigidbodyConstraints::None, {1.f, 1.f, 1.f}},
        {RigidbodyConstraints::FreezePositionX, {0.f, 1.f, 1.f}},
        {RigidbodyConstraints::FreezePositionY, {1.f, 0.f, 1.f}},
        {RigidbodyConstraints::FreezePositionZ, {1.f, 1.f, 0.f}},
        {RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ, {0.f, 1.f, 0.f}},
        {RigidbodyConstraints::FreezePosition, {0.f, 0.f, 0.f}},
        {RigidbodyConstraints::FreezeAll, {0.f, 0.f, 0.f}},
    };
    for (const FreezeCase& c : cases) {
        Testing::TestRuntime t;
        Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 0.f, 0.f});
        auto& body = *ball.GetComponent<Engine::Rigidbody>();
        body.SetUseGravity(false);
        body.SetVelocity({1.f, 1.f, 1.f}); // set before freezing: freezing zeroes it
        body.SetConstraints(c.constraints);
        t.Step(kStep);
        // This push comes after the freeze, so a frozen axis must ignore new forces as well as
        // lose the speed it had.
        body.AddForce({50.f, 50.f, 50.f}, Engine::ForceMode::Force); // 1 m/s over one step
        t.StepFrames(49, kStep);
        const unsigned bits = static_cast<unsigned>(c.constraints);
        const Vector3 p = ball.Transform().Position();
        for (int axis = 0; axis < 3; ++axis) {
            if (c.expectedVelocity[axis] == 0.f) {
                // Exact comparison: even a tiny drift on a frozen axis is a failure.
                EXPECT_EQ(p[axis], 0.f) << "constraints " << bits << " axis " << axis;
            } else {
                // A free axis runs one step at 1 m/s and 49 at 2 m/s, about 1.98 m, well over the
                // bound.
                EXPECT_GT(p[axis], 0.5f) << "constraints " << bits << " axis " << axis;
            }
        }
    }
}

TEST(Rigidbody, FrozenRotationIgnoresTorque) {
    Testing::TestRuntime t;
    Engine::SceneObject& box = t.Create("Box");
    box.AddComponent<Engine::BoxCollider>();
    auto& body = box.AddComponent<Engine::Rigidbody>();
    body.SetUseGravity(false);
    body.SetConstraints(RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
    // The torque is equal on all three axes, so the free Y axis proves that it was applied at all
    // while X and Z stay at exactly zero.
    body.AddTorque({5.f, 5.f, 5.f}, Engine::ForceMode::Impulse);
    t.StepFrames(10, kStep);
    EXPECT_EQ(body.AngularVelocity().x, 0.f);
    EXPECT_EQ(body.AngularVelocity().z, 0.f);
    EXPECT_GT(body.AngularVelocity().y, 1.f);
}

TEST(Rigidbody, ForceModesChangeVelocityByTheirRules) {
    struct Case {
        Engine::ForceMode mode;
        float expected; // velocity after one step of (4, 0, 0) on a 2 kg body
    };
    // With 2 kg the four rules give different speeds: 0.04, 0.08, 2 and 4 m/s. A mode that forgot
    // the mass or the step length would land on another value.
    const Case cases[] = {
        {Engine::ForceMode::Force, 4.f / 2.f * 0.02f},
        {Engine::ForceMode::Acceleration, 4.f * 0.02f},
        {Engine::ForceMode::Impulse, 4.f / 2.f},
        {Engine::ForceMode::VelocityChange, 4.f},
    };
    for (const Case& c : cases) {
        Testing::TestRuntime t;
        Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 0.f, 0.f}, 2.f);
        auto& body = *ball.GetComponent<Engine::Rigidbody>();
        body.SetUseGravity(false);
        body.AddForce({4.f, 0.f, 0.f}, c.mode);
        t.Step(kStep);
        EXPECT_NEAR(body.Velocity().x, c.expected, 1e-5f) << static_cast<int>(c.mode);
    }
}

TEST(Rigidbody, SettingTheTransformTeleportsTheBody) {
    Testing::TestRuntime t;
    Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 10.f, 0.f});
    auto& body = *ball.GetComponent<Engine::Rigidbody>();
    t.StepFrames(5, kStep);
    // Read before the teleport. After five steps it is about -0.981 m/s, and the step after the
    // move adds -0.196, so the ball ends near y = 19.976.
    const float speed = body.Velocity().y;
    ball.Transform().SetPosition({7.f, 20.f, -1.f});
    ball.Transform().SetRotation(Engine::Math::Euler(0.f, 90.f, 0.f));
    t.Step(kStep);
    EXPECT_NEAR(body.Position().x, 7.f, 1e-5f);
    EXPECT_NEAR(body.Position().z, -1.f, 1e-5f);
    EXPECT_NEAR(body.Position().y, 20.f + (speed - 9.81f * 0.02f) * 0.02f, 1e-4f); // velocity is kept
    EXPECT_LT(Engine::Math::Angle(body.Rotation(), Engine::Math::Euler(0.f, 90.f, 0.f)), 0.01f);
    // Exact, because after a step the Transform and the body must hold the same pose; a difference
    // could be taken for a move made from outside.
    EXPECT_EQ(ball.Transform().Position(), body.Position());
}

TEST(Rigidbody, ChildBodyUnderMovingParentFollowsWrittenPoses) {
    Testing::TestRuntime t;
    Engine::SceneObject& root = t.Create("Level");
    root.Transform().SetPosition({10.f, 0.f, 0.f});
    // The turn is about Y, so the ball's local (0, 5, 0) still lies straight above the parent's
    // origin, at world x = 10.
    root.Transform().SetRotation(Engine::Math::Euler(0.f, 30.f, 0.f));
    Engine::SceneObject& ball = t.Create("Ball", &root);
    ball.Transform().SetLocalPosition({0.f, 5.f, 0.f});
    ball.AddComponent<Engine::SphereCollider>();
    auto& body = ball.AddComponent<Engine::Rigidbody>();
    t.StepFrames(20, kStep);
    // Falling straight down in world space, no teleports from rounding through the parent.
    EXPECT_NEAR(body.Position().x, 10.f, 1e-4f);
    // Twenty steps are 0.4 s of fall, -3.924 m/s. A velocity lost on the way would show here.
    EXPECT_NEAR(body.Velocity().y, -9.81f * 0.4f, 1e-3f);
}

TEST(Rigidbody, KinematicBodyFollowsMovePositionAndPushesDynamicOnes) {
    Testing::TestRuntime t;
    Engine::SceneObject& pusher = t.Create("Pusher");
    pusher.AddComponent<Engine::BoxCollider>();
    auto& kinematic = pusher.AddComponent<Engine::Rigidbody>();
    kinematic.SetIsKinematic(true);
    Engine::SceneObject& ball = MakeBall(t, "Ball", {2.f, 0.f, 0.f});
    ball.GetComponent<Engine::Rigidbody>()->SetUseGravity(false);
    for (int i = 1; i <= 50; ++i) {
        // The target is set anew before every step and lies 0.05 m further each time. Over 0.02 s
        // that is the 2.5 m/s the body must report, and the last target is x = 2.5.
        kinematic.MovePosition({0.05f * static_cast<float>(i), 0.f, 0.f});
        t.Step(kStep);
    }
    EXPECT_NEAR(pusher.Transform().Position().x, 2.5f, 1e-5f);
    EXPECT_NEAR(kinematic.Velocity().x, 2.5f, 1e-3f);
    EXPECT_GT(ball.Transform().Position().x, 2.9f); // pushed ahead of the box
    // Neither gravity nor the contact with the ball may shift a kinematic body, so y is compared
    // exactly.
    EXPECT_EQ(pusher.Transform().Position().y, 0.f);
}

TEST(Rigidbody, KinematicBodyIgnoresGravityAndForces) {
    Testing::TestRuntime t;
    Engine::SceneObject& box = t.Create("Box");
    box.Transform().SetPosition({0.f, 3.f, 0.f});
    box.AddComponent<Engine::BoxCollider>();
    auto& body = box.AddComponent<Engine::Rigidbody>();
    body.SetIsKinematic(true);
    body.AddForce({100.f, 0.f, 0.f}, Engine::ForceMode::Impulse);
    t.StepFrames(20, kStep);
    // Exact, since neither the impulse nor 20 steps of gravity may move it.
    EXPECT_EQ(box.Transform().Position(), Vector3(0.f, 3.f, 0.f));
    // Moving its Transform moves it.
    box.Transform().SetPosition({1.f, 3.f, 0.f});
    t.Step(kStep);
    EXPECT_NEAR(body.Position().x, 1.f, 1e-6f);
    // Back to dynamic: it falls.
    body.SetIsKinematic(false);
    t.StepFrames(10, kStep);
    // Ten steps of fall take it about 0.216 m down from y = 3, to 2.784.
    EXPECT_LT(box.Transform().Position().y, 2.9f);
}

TEST(Rigidbody, BallComesToRestOnTheFloorAndSleeps) {
    Testing::TestRuntime t;
    MakeFloor(t);
    Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 2.f, 0.f});
    auto& body = *ball.GetComponent<Engine::Rigidbody>();
    // Six seconds: enough to fall, settle and stay still until the body goes to sleep.
    t.StepFrames(300, kStep);
    EXPECT_NEAR(ball.Transform().Position().y, 0.5f, 0.02f);
    EXPECT_TRUE(body.IsSleeping());
    body.WakeUp();
    // Waking takes effect at once, without a step in between.
    EXPECT_FALSE(body.IsSleeping());
    // With a threshold of zero the resting ball never counts as slow enough, so the same six
    // seconds leave it awake.
    body.SetSleepThreshold(0.f);
    t.StepFrames(300, kStep);
    EXPECT_FALSE(body.IsSleeping());
}

TEST(Rigidbody, NonPositiveMassIsRefused) {
    Testing::TestRuntime t;
    Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 0.f, 0.f}, 3.f);
    auto& body = *ball.GetComponent<Engine::Rigidbody>();
    // Zero is refused along with negative values because Bullet takes a mass of 0 to mean a static
    // body. The previous mass stays, and each refused call logs one error.
    body.SetMass(0.f);
    body.SetMass(-1.f);
    EXPECT_EQ(body.Mass(), 3.f);
    EXPECT_EQ(t.CountLines(Engine::LogType::Error, "mass"), 2);
}

TEST(Rigidbody, DisabledBodyLeavesTheWorldAndItsColliderBecomesStatic) {
    Testing::TestRuntime t;
    Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 5.f, 0.f});
    auto& body = *ball.GetComponent<Engine::Rigidbody>();
    t.StepFrames(5, kStep);
    // Takes effect before the next step: the body leaves, but the collider stays in the world
    // without it and no longer falls.
    body.SetEnabled(false);
    EXPECT_EQ(World(t).BodyCount(), 0u);
    EXPECT_EQ(World(t).ColliderCount(), 1u);
    const Vector3 held = ball.Transform().Position();
    t.StepFrames(5, kStep);
    EXPECT_EQ(ball.Transform().Position(), held);
    body.SetEnabled(true);
    t.StepFrames(5, kStep);
    // Any drop is enough; the point is that the enabled body is simulated again.
    EXPECT_LT(ball.Transform().Position().y, held.y);
}

} // namespace

namespace {

using namespace PhysicsTesting;
using Engine::Rigidbody;
using Engine::RigidbodyConstraints;
using Engine::Vector3;

// A setting changed while the body is in the world takes effect at the next step without a new
// Bullet body: what it does is checked on the body's motion, and the builds are counted.
struct InPlaceSetting {
    const char* name;
    std::function<void(Rigidbody&)> change;
    std::function<void(Rigidbody&)> check; // after one more step
};

// GoogleTest finds this overload through the type's namespace and shows the name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const InPlaceSetting& setting, std::ostream* out) {
    *out << setting.name;
}

class RigidbodyInPlace : public testing::TestWithParam<InPlaceSetting> {};

TEST_P(RigidbodyInPlace, ChangesTheBuiltBodyWithoutABuild) {
    Testing::TestRuntime t;
    Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 100.f, 0.f});
    auto& body = *ball.GetComponent<Rigidbody>();
    // Some cases bring the body to a halt; without sleep it is still simulated in the step that is
    // checked.
    body.SetSleepThreshold(0.f);
    // These steps make sure the body is built before the count is taken, so the first build is not
    // charged to the setting.
    t.StepFrames(5, kStep);
    const std::size_t builds = World(t).BodyBuildCount();
    GetParam().change(body);
    // The count is compared only after this step, so a rebuild put off until the step is caught
    // too.
    t.StepFrames(1, kStep);
    GetParam().check(body);
    EXPECT_EQ(World(t).BodyBuildCount(), builds) << GetParam().name;
}

const float kDt = static_cast<float>(kStep);

INSTANTIATE_TEST_SUITE_P(
    Settings, RigidbodyInPlace,
    testing::Values(InPlaceSetting{"gravity off",
                                   [](Rigidbody& b) {
                                       b.SetUseGravity(false);
                                       // The ball already falls at about 0.98 m/s here. Clearing
                                       // that lets the check ask for exactly zero.
                                       b.SetVelocity(Vector3(0.f));
                                   },
                                   [](Rigidbody& b) { EXPECT_EQ(b.Velocity(), Vector3(0.f)); }},
                    // Turned on again, the body takes the world's gravity back (the world gives it only as a
                    // body enters).
                    InPlaceSetting{"gravity off and on",
                                   [](Rigidbody& b) {
                                       b.SetUseGravity(false);
                                       b.SetVelocity(Vector3(0.f));
                                       b.SetUseGravity(true);
                                   },
                                   [](Rigidbody& b) { EXPECT_NEAR(b.Velocity().y, -9.81f * kDt, 1e-5f); }},
                    InPlaceSetting{"mass",
                                   [](Rigidbody& b) {
                                       b.SetUseGravity(false);
                                       b.SetVelocity(Vector3(0.f));
                                       b.SetMass(4.f);
                                       // Added after the new mass is set: 8 N on 4 kg for 0.02 s
                                       // gives 0.04 m/s.
                                       b.AddForce({8.f, 0.f, 0.f});
                                   },
                                   [](Rigidbody& b) { EXPECT_NEAR(b.Velocity().x, 8.f / 4.f * kDt, 1e-5f); }},
                    InPlaceSetting{
                        "drag",
                        [](Rigidbody& b) {
                            b.SetUseGravity(false);
                            b.SetVelocity({1.f, 0.f, 0.f});
                            b.SetDrag(10.f);
                        },
                        [](Rigidbody& b) { EXPECT_NEAR(b.Velocity().x, 1.f / (1.f + 10.f * kDt), 1e-4f); }},
                    InPlaceSetting{"frozen axes",
                                   [](Rigidbody& b) {
                                       // Gravity stays on in this case, so the freeze has to stop
                                       // both the downward speed given here and the pull of the
                                       // next step.
                                       b.SetVelocity({1.f, -2.f, 3.f});
                                       b.SetConstraints(RigidbodyConstraints::FreezePositionY);
                                   },
                                   [](Rigidbody& b) {
                                       EXPECT_EQ(b.Velocity().y, 0.f);
                                       EXPECT_NEAR(b.Velocity().x, 1.f, 1e-5f);
                                   }}),
    [](const testing::TestParamInfo<InPlaceSetting>& param) {
        std::string name = param.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so "gravity off"
        // becomes "gravity_off". Names must stay unique after the replacement.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(Rigidbody, ShapeChangesOfOneFrameBuildTheBodyOnce) {
    Testing::TestRuntime t;
    Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 100.f, 0.f});
    t.StepFrames(1, kStep);
    const std::size_t builds = World(t).BodyBuildCount();
    for (const float x : {-1.f, 1.f}) {
        Engine::SceneObject& part = t.Create("Part", &ball);
        part.Transform().SetLocalPosition({x, 0.f, 0.f});
        part.AddComponent<Engine::BoxCollider>();
    }
    // The third change before the step, after two added colliders. All of them must be gathered
    // into a single build instead of one each.
    ball.GetComponent<Rigidbody>()->SetIsKinematic(true);
    t.StepFrames(1, kStep);
    EXPECT_EQ(World(t).BodyBuildCount(), builds + 1);
    EXPECT_TRUE(ball.GetComponent<Rigidbody>()->IsKinematic());
    t.StepFrames(5, kStep);
    EXPECT_EQ(World(t).BodyBuildCount(), builds + 1) << "no build without a change";
}

TEST(Rigidbody, AQueryRightAfterAChangeSeesTheNewShape) {
    Testing::TestRuntime t;
    Engine::SceneObject& ball = MakeBall(t, "Ball", {0.f, 0.f, 0.f});
    // Without gravity the ball stays at the origin, so the arm's centre is at exactly x = 3 under
    // the ray.
    ball.GetComponent<Rigidbody>()->SetUseGravity(false);
    t.StepFrames(1, kStep);
    Engine::SceneObject& arm = t.Create("Arm", &ball);
    arm.Transform().SetLocalPosition({3.f, 0.f, 0.f});
    arm.AddComponent<Engine::SphereCollider>();
    // No step runs between adding the arm and this query, so the query itself has to bring the
    // body's shape up to date first.
    const auto hit = World(t).Raycast({3.f, 10.f, 0.f}, {0.f, -1.f, 0.f});
    ASSERT_TRUE(hit.has_value());
    // The hit names the child's collider, although the child has no Rigidbody of its own and
    // belongs to the ball's body.
    EXPECT_EQ(&hit->collider->SceneObject(), &arm);
    // The ray comes straight down onto the top of a sphere of radius 0.5 centred at y = 0.
    EXPECT_NEAR(hit->point.y, 0.5f, 1e-3f);
}

} // namespace
