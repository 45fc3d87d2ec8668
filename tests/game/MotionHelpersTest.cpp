/*
 * Checks four small motion helpers against values worked out by hand. The PID controller is called
 * directly with made-up positions and time steps, one gain at a time, so that each term shows
 * alone. The other three are components: a test builds a small scene, sets the input or pose,
 * steps the runtime and reads the resulting transform. The contact test also reads the log and the
 * debug lines.
 */
#include "game/AlignToGround.h"
#include "game/PidVector3Controller.h"
#include "game/SphericalMoveTest.h"
#include "game/VectorTest.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/DebugLines.h"
#include "platform/ui/VirtualJoystick.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/TestRuntime.h"

namespace {

namespace Math = Engine::Math;
using Engine::Vector3;

// Compares per axis, so a failure names the component that is off. A tolerance of 0 demands exact
// equality, which the PID tests can ask for because their inputs are chosen to give exact results.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// --- PID -----------------------------------------------------------------------------------------

TEST(PidVector3Controller, ProportionalGainAloneReturnsTheError) {
    // The error is the second argument minus the first: (4, 0, -1) - (1, 2, 3) = (3, -2, -4).
    // Repeating the call shows that nothing carries over when only the proportional gain is set.
    PidVector3Controller pid(1.f, 0.f, 0.f);
    for (int call = 0; call < 3; ++call) {
        ExpectNear(pid.ComputeRequiredForce({1.f, 2.f, 3.f}, {4.f, 0.f, -1.f}, 0.02f), {3.f, -2.f, -4.f},
                   0.f);
    }
}

TEST(PidVector3Controller, IntegralGainAccumulatesErrorTimesTime) {
    PidVector3Controller pid(Gains(0.f, 1.f, 0.f));
    // Each call adds error times time, 1 * 0.5, to the running sum, so the same input gives 0.5
    // and then 1.
    ExpectNear(pid.ComputeRequiredForce(Math::kZero, {1.f, 0.f, 0.f}, 0.5f), {0.5f, 0.f, 0.f}, 0.f);
    ExpectNear(pid.ComputeRequiredForce(Math::kZero, {1.f, 0.f, 0.f}, 0.5f), {1.f, 0.f, 0.f}, 0.f);
    ExpectNear(pid.intError, {1.f, 0.f, 0.f}, 0.f);
}

TEST(PidVector3Controller, DerivativeGainSeesTheChangeOfError) {
    PidVector3Controller pid(0.f, 0.f, 1.f);
    // The first call starts from a zero previous error.
    ExpectNear(pid.ComputeRequiredForce(Math::kZero, {1.f, 0.f, 0.f}, 0.5f), {2.f, 0.f, 0.f}, 0.f);
    // An unchanged error gives no derivative. In the next call the error goes from (1, 0, 0) to
    // (0, 0, 2) in 0.5 s, so the result is (-1, 0, 2) / 0.5 = (-2, 0, 4).
    ExpectNear(pid.ComputeRequiredForce(Math::kZero, {1.f, 0.f, 0.f}, 0.5f), Math::kZero, 0.f);
    ExpectNear(pid.ComputeRequiredForce(Math::kZero, {0.f, 0.f, 2.f}, 0.5f), {-2.f, 0.f, 4.f}, 0.f);
    ExpectNear(pid.prevError, {0.f, 0.f, 2.f}, 0.f);
}

TEST(PidVector3Controller, DefaultHasNoGains) {
    PidVector3Controller pid;
    EXPECT_EQ(pid.Gains.P, 0.f);
    EXPECT_EQ(pid.Gains.I, 0.f);
    EXPECT_EQ(pid.Gains.D, 0.f);
    ExpectNear(pid.ComputeRequiredForce(Math::kZero, {5.f, 5.f, 5.f}, 0.1f), Math::kZero, 0.f);
}

// --- SphericalMoveTest ---------------------------------------------------------------------------

struct StickCase {
    float h;
    float v;
    Vector3 offset; // from the centre, with centerDistance 3
};

// The stick values are used directly as angles in radians. For v = -0.5 the target sits at y = 3 *
// sin(-0.5), about -1.438, and z = 3 * cos(0.5), about 2.633, relative to the centre.
TEST(SphericalMoveTest, PlacesTheTargetFromTheStickAnglesInRadians) {
    const StickCase cases[] = {
        {0.f, 0.f, {0.f, 0.f, 3.f}},
        {0.5f, 0.f, {std::sin(0.5f) * 3.f, 0.f, 3.f}},
        {0.f, -0.5f, {0.f, std::sin(-0.5f) * 3.f, std::cos(0.5f) * 3.f}},
    };
    for (const StickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "h " << c.h << " v " << c.v);
        // A new runtime for each case keeps one case's objects and input out of the next.
        Testing::TestRuntime runtime;
        Engine::SceneObject& root = runtime.Create("Sample");
        auto& joystick = root.CreateChild("Joystick").AddComponent<Engine::VirtualJoystick>();
        Engine::SceneObject& centre = root.CreateChild("Centre");
        // The centre is away from the origin, so a target placed without adding the centre's
        // position would fail.
        centre.Transform().SetPosition({1.f, 2.f, 3.f});
        Engine::SceneObject& target = root.CreateChild("Target");
        auto& sample = root.AddComponent<SphericalMoveTest>();
        sample.joystick = &joystick;
        sample.centerObject = &centre;
        sample.TargetObject = &target;
        // The input is set before the step, since the sample moves the target during that frame.
        joystick.SetInput({c.h, c.v});
        runtime.Step();
        ExpectNear(target.Transform().Position(), Vector3{1.f, 2.f, 3.f} + c.offset);
    }
}

// --- AlignToGround -------------------------------------------------------------------------------

struct PoseCase {
    float pitch;
    float yaw;
    float roll;
};

// Covers forward directions tilted both ways, a rolled pose and one that is already level. Roll is
// part of the input only; the result is judged by the forward direction alone.
TEST(AlignToGround, TakesAwayTheForwardDirectionsElevationAndKeepsItsHeading) {
    const PoseCase cases[] = {
        {-30.f, 40.f, 0.f}, {20.f, -100.f, 0.f}, {-60.f, 170.f, 15.f}, {0.f, 10.f, 0.f}};
    for (const PoseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw);
        Testing::TestRuntime runtime;
        Engine::SceneObject& object = runtime.Create("Marker");
        object.Transform().SetEulerAngles({c.pitch, c.yaw, c.roll});
        // Read before the component is added, because the component changes the rotation it is
        // compared with.
        const Vector3 before = object.Transform().Forward();
        object.AddComponent<AlignToGround>();
        runtime.Step();
        const Vector3 after = object.Transform().Forward();
        EXPECT_NEAR(after.y, 0.f, 1e-5f);
        // Compares headings as angles around the vertical axis. The yaw values keep clear of 180
        // degrees, where atan2 jumps between its positive and negative end and equal headings
        // could look far apart.
        EXPECT_NEAR(std::atan2(after.x, after.z), std::atan2(before.x, before.z), 1e-4f);
    }
}

// --- VectorTest ----------------------------------------------------------------------------------

TEST(VectorTest, LogsTheAngleAndMovesTheCrossMarkerDuringContact) {
    Testing::TestRuntime runtime;
    Engine::SceneObject& root = runtime.Create("Probe");
    root.SetActive(false);
    root.Transform().SetPosition({0.f, 1.f, 0.f});
    // A kinematic body is not moved by gravity or contacts, so the probe stays at (0, 1, 0) and
    // the expected numbers hold.
    root.AddComponent<Engine::Rigidbody>().SetIsKinematic(true);
    auto& trigger = root.AddComponent<Engine::SphereCollider>();
    trigger.SetRadius(1.f);
    trigger.SetIsTrigger(true);
    Engine::SceneObject& marker = runtime.Create("Cross");
    auto& probe = root.AddComponent<VectorTest>();
    probe.crossDirection = &marker;
    Engine::SceneObject& wall = runtime.Create("Wall");
    // The centres are 1.5 apart, exactly the sum of the radii 1 and 0.5, so the spheres just touch
    // at (0, 1, 1).
    wall.Transform().SetPosition({0.f, 1.f, 1.5f});
    wall.AddComponent<Engine::SphereCollider>().SetRadius(0.5f);
    // Activated last, once the marker reference is set and the wall is in place.
    root.SetActive(true);
    runtime.StepFrames(3, 0.02);

    // Nearest point (0, 1, 1): mirrored (0, 1, −1), cross((0, 1, 1), (1, 1, 0)) = (−1, 1, −1).
    ExpectNear(marker.Transform().Position(), {-1.f, 1.f, -1.f}, 1e-4f);
    // Contact may be logged in several steps, so the test asks for at least one such line instead
    // of a fixed count.
    EXPECT_GT(runtime.CountLines(Engine::LogType::Log, "angle: 35.26"), 0);
    EXPECT_GE(Engine::DebugLines::Of(runtime.Runtime()).Count(), 4u);
}

} // namespace
