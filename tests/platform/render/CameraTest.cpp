/*
 * Checks the projection between world and screen, the choice of the main camera, and the way a
 * brain picks among virtual cameras and moves the real camera to the winner. The brain tests set
 * up virtual cameras, step the runtime, and compare the resulting pose with numbers worked out by
 * hand. A changed priority or active flag is looked at after the next step, and the step lengths
 * decide how far a blend or a damped turn has come.
 */
#include "platform/render/Camera.h"

#include "platform/core/Runtime.h"
#include "platform/render/CameraBrain.h"
#include "platform/render/VirtualCamera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/TestRuntime.h"

namespace {

using Engine::Camera;
using Engine::CameraBrain;
using Engine::Vector2;
using Engine::Vector3;
using Engine::VirtualCamera;

// A failure is reported at these lines and not at the caller's, so tests that loop over cases need
// a trace to name the case.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Camera, ProjectsPointsInFrontToTheScreenAndRaysBack) {
    Testing::TestRuntime runtime;
    auto& eye = runtime.Create("Eye");
    eye.Transform().SetPosition({0.f, 1.f, -5.f});
    auto& camera = eye.AddComponent<Camera>();
    const Vector2 screen{1080.f, 2400.f};

    // The point lies 10 in front of the camera at z = -5, and that depth comes back as the third
    // component; the first two are half of 1080 and half of 2400.
    const Vector3 centre = camera.WorldToScreenPoint({0.f, 1.f, 5.f}, screen);
    ExpectNear(centre, {540.f, 1200.f, 10.f});
    const Vector3 right = camera.WorldToScreenPoint({1.f, 1.f, 5.f}, screen);
    EXPECT_GT(right.x, 540.f); // +X is to the right on screen
    const Vector3 up = camera.WorldToScreenPoint({0.f, 2.f, 5.f}, screen);
    EXPECT_GT(up.y, 1200.f);
    EXPECT_LT(camera.WorldToScreenPoint({0.f, 1.f, -10.f}, screen).z, 0.f); // behind

    const Vector3 target{0.7f, 1.9f, 3.f};
    const Vector3 onScreen = camera.WorldToScreenPoint(target, screen);
    const Camera::ScreenRay ray = camera.ScreenPointToRay({onScreen.x, onScreen.y}, screen);
    // Measured from the ray's own origin and not from the camera's position, so the check holds
    // wherever along the line the ray begins.
    const Vector3 toTarget = Engine::Math::Normalize(target - ray.origin);
    ExpectNear(ray.direction, toTarget);
    EXPECT_NEAR(Engine::Math::Magnitude(ray.direction), 1.f, 1e-5f);
}

TEST(Camera, MainPrefersTheTaggedEnabledCamera) {
    Testing::TestRuntime runtime;
    EXPECT_EQ(Camera::Main(runtime.Runtime()), nullptr);
    auto& plain = runtime.Create("Plain").AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(runtime.Runtime()), &plain);
    auto& taggedObject = runtime.Create("Main");
    taggedObject.SetTag("MainCamera");
    auto& tagged = taggedObject.AddComponent<Camera>();
    // Wins although it was created later; once it is disabled, the choice falls back to the
    // untagged camera.
    EXPECT_EQ(Camera::Main(runtime.Runtime()), &tagged);
    tagged.SetEnabled(false);
    EXPECT_EQ(Camera::Main(runtime.Runtime()), &plain);
}

class CameraBrainTest : public ::testing::Test {
protected:
    VirtualCamera& Make(const char* name, int priority, const Vector3& position) {
        auto& object = runtime.Create(name);
        object.Transform().SetPosition(position);
        auto& vcam = object.AddComponent<VirtualCamera>();
        vcam.priority = priority;
        return vcam;
    }
    Vector3 Eye() { return camera.Transform().Position(); }

    // The order of these members counts: the runtime creates the camera, and the brain is added to
    // the camera's object.
    Testing::TestRuntime runtime;
    Camera& camera = runtime.Create("Camera").AddComponent<Camera>();
    CameraBrain& brain = camera.SceneObject().AddComponent<CameraBrain>();
};

TEST_F(CameraBrainTest, TheHighestPriorityWinsAndTheLatestActivatedBreaksATie) {
    auto& low = Make("Low", 5, {1.f, 0.f, 0.f});
    auto& high = Make("High", 20, {2.f, 0.f, 0.f});
    runtime.Step();
    EXPECT_EQ(brain.ActiveVirtualCamera(), &high);
    ExpectNear(Eye(), {2.f, 0.f, 0.f}); // the first choice is a cut
    EXPECT_FALSE(brain.IsBlending());

    auto& rival = Make("Rival", 20, {3.f, 0.f, 0.f});
    runtime.Step();
    EXPECT_EQ(brain.ActiveVirtualCamera(), &rival);
    high.SceneObject().SetActive(false);
    high.SceneObject().SetActive(true); // activated again: now the latest of the two
    runtime.Step();
    EXPECT_EQ(brain.ActiveVirtualCamera(), &high);

    // Two ways out of the running, an inactive object and a disabled component, leave the camera
    // with priority 5.
    high.SceneObject().SetActive(false);
    rival.SetEnabled(false);
    runtime.Step();
    EXPECT_EQ(brain.ActiveVirtualCamera(), &low);
}

TEST_F(CameraBrainTest, ASwitchBlendsOverTheDefaultBlendEasedInAndOut) {
    auto& first = Make("First", 10, {0.f, 0.f, 0.f});
    first.fieldOfView = 40.f;
    runtime.Step();
    auto& second = Make("Second", 11, {10.f, 0.f, 0.f});
    second.fieldOfView = 80.f;
    runtime.Step(0.1); // the switch frame: 0.1 s into 0.5 s, eased in
    EXPECT_TRUE(brain.IsBlending());
    EXPECT_GT(Eye().x, 0.f);
    // Linear movement would be at 10 * 0.1 / 0.5 = 2 by now.
    EXPECT_LT(Eye().x, 2.f); // slower than linear at the start
    runtime.Step(0.15);      // 0.25 s: half way
    // An ease that is the same at both ends passes the middle at half time: 5 of 10 in x, and 60
    // between 40 and 80 for the field of view.
    EXPECT_NEAR(Eye().x, 5.f, 1e-3f);
    EXPECT_NEAR(camera.fieldOfView, 60.f, 1e-3f);
    // Brings the total to 0.55 s, just past the 0.5 s blend.
    runtime.StepFrames(3, 0.1);
    EXPECT_FALSE(brain.IsBlending());
    ExpectNear(Eye(), {10.f, 0.f, 0.f});
    EXPECT_EQ(camera.fieldOfView, 80.f);
}

TEST_F(CameraBrainTest, FollowAndLookAtPlaceTheVirtualCameraBeforeTheBrainReadsIt) {
    auto& mosquito = runtime.Create("Mosquito");
    auto& spot = runtime.Create("Spot");
    spot.Transform().SetPosition({0.f, 0.f, 10.f});
    auto& vcam = Make("Follow", 10, {0.f, 0.f, 0.f});
    vcam.follow = &mosquito;
    vcam.lookAt = &spot;
    vcam.followOffset = {0.f, 2.f, -3.f};
    mosquito.Transform().SetPosition({1.f, 1.f, 1.f});
    runtime.Step();
    // The target's (1, 1, 1) plus the offset (0, 2, -3). A brain that read the virtual camera
    // before it was placed would still show the origin.
    ExpectNear(Eye(), {1.f, 3.f, -2.f});
    ExpectNear(camera.Transform().Forward(),
               Engine::Math::Normalize(Vector3{0.f, 0.f, 10.f} - Vector3{1.f, 3.f, -2.f}));
}

// A camera that opens a newly loaded scene part is cut to the first time it is chosen; any other
// switch, and a later choice of the same camera, blends.
TEST(CameraBrainCut, ACameraMarkedToCutOnItsFirstChoiceCutsOnceAndBlendsAfterwards) {
    struct Case {
        bool cutOnFirstChoice;
        bool firstChoiceBlends;
    };
    for (const Case test : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(test.cutOnFirstChoice ? "marked" : "unmarked");
        Testing::TestRuntime runtime;
        Camera& camera = runtime.Create("Camera").AddComponent<Camera>();
        CameraBrain& brain = camera.SceneObject().AddComponent<CameraBrain>();
        runtime.Create("Before").AddComponent<VirtualCamera>();
        // Lets the brain settle on Before. A brain's very first choice is a cut in any case, so
        // without this step the unmarked case could not blend.
        runtime.Step();

        auto& object = runtime.Create("Opening");
        object.Transform().SetPosition({10.f, 0.f, 0.f});
        auto& opening = object.AddComponent<VirtualCamera>();
        opening.priority = 20;
        opening.cutOnFirstChoice = test.cutOnFirstChoice;
        runtime.Step(0.1);
        EXPECT_EQ(brain.ActiveVirtualCamera(), &opening);
        EXPECT_EQ(brain.IsBlending(), test.firstChoiceBlends);
        // A cut puts the camera at 10 within the step; a blend is still short of it.
        EXPECT_EQ(camera.Transform().Position().x < 10.f, test.firstChoiceBlends);

        // Away and back: the second choice blends, marked or not.
        object.SetActive(false);
        // One second is twice the blend time, so the way back to Before is finished and the next
        // blend can be told from it.
        runtime.StepFrames(10, 0.1);
        ASSERT_FALSE(brain.IsBlending());
        object.SetActive(true);
        runtime.Step(0.1);
        EXPECT_TRUE(brain.IsBlending());
        EXPECT_LT(camera.Transform().Position().x, 10.f);
    }
}

// A virtual camera following in its target's heading: behind the mosquito and looking past it,
// whichever way it flies, and tilting the target does not tilt the heading.
TEST_F(CameraBrainTest, InTheHeadingSpaceTheCameraStandsBehindTheTargetAndLooksPastIt) {
    struct Case {
        Vector3 targetEuler;
        float headingYaw;
    };
    const Case cases[] = {
        {{0.f, 0.f, 0.f}, 0.f},       {{0.f, 90.f, 0.f}, 90.f},  {{0.f, 180.f, 0.f}, 180.f},
        {{0.f, -135.f, 0.f}, -135.f}, {{30.f, 90.f, 0.f}, 90.f}, {{-40.f, -60.f, 20.f}, -60.f},
    };
    auto& mosquito = runtime.Create("Mosquito");
    mosquito.Transform().SetPosition({1.f, 1.f, 1.f});
    auto& vcam = Make("Flying", 10, {0.f, 0.f, 0.f});
    vcam.follow = &mosquito;
    vcam.lookAt = &mosquito;
    vcam.followSpace = VirtualCamera::FollowSpace::Heading;
    vcam.followOffset = {0.f, 0.5f, -1.f};
    vcam.lookAtOffset = {0.f, 0.f, 1.f};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.headingYaw);
        mosquito.Transform().SetRotation(Engine::Math::Euler(test.targetEuler));
        runtime.Step();
        const float yaw = test.headingYaw * Engine::Math::kDegToRad;
        // The yaw alone turned into a direction: 90 degrees gives (1, 0, 0), so the eye is at (0,
        // 1.5, 1) and looks towards (2, 1, 1).
        const Vector3 along{std::sin(yaw), 0.f, std::cos(yaw)};
        const Vector3 eye = Vector3{1.f, 1.5f, 1.f} - along;
        ExpectNear(Eye(), eye);
        ExpectNear(camera.Transform().Forward(),
                   Engine::Math::Normalize(Vector3{1.f, 1.f, 1.f} + along - eye));
    }
}

TEST_F(CameraBrainTest, TheHeadingCatchesUpWithDampingAndSnapsOnActivation) {
    auto& mosquito = runtime.Create("Mosquito");
    mosquito.Transform().SetRotation(Engine::Math::Euler(0.f, 90.f, 0.f));
    auto& vcam = Make("Flying", 10, {0.f, 0.f, 0.f});
    vcam.follow = &mosquito;
    vcam.followSpace = VirtualCamera::FollowSpace::Heading;
    vcam.followOffset = {0.f, 0.f, -1.f};
    vcam.headingDamping = 0.5f;
    const auto headingYaw = [&] {
        // The target stands at the origin and the camera 1 behind it, so the negated position is
        // the heading: (1, 0, 0) gives 90 degrees.
        const Vector3 behind = -vcam.Transform().Position();
        return std::atan2(behind.x, behind.z) * Engine::Math::kRadToDeg;
    };
    runtime.Step(0.1);
    EXPECT_NEAR(headingYaw(), 90.f, 1e-2f) << "the first pose takes the target's heading at once";

    // A quarter turn: after 0.1 s the camera has come 1 - e^(-0.1 / 0.5) of the way round.
    mosquito.Transform().SetRotation(Engine::Math::Euler(0.f, 180.f, 0.f));
    runtime.Step(0.1);
    // About 18 percent of the quarter turn, so near 106.3 degrees.
    EXPECT_NEAR(headingYaw(), 90.f + 90.f * (1.f - std::exp(-0.2f)), 0.1f);
    runtime.StepFrames(40, 0.1);
    // Four seconds are eight damping times and leave under 0.03 degrees to go. At half a turn
    // atan2 may give 180 or -180, hence the absolute value.
    EXPECT_NEAR(std::abs(headingYaw()), 180.f, 0.1f);

    // Straight up has no heading: the last one stays.
    mosquito.Transform().SetRotation(Engine::Math::LookRotation(Engine::Math::kUp, Engine::Math::kForward));
    runtime.Step(0.1);
    EXPECT_NEAR(std::abs(headingYaw()), 180.f, 0.1f);

    // Switched off, the target turns; switched on again, the camera starts behind it.
    vcam.SceneObject().SetActive(false);
    mosquito.Transform().SetRotation(Engine::Math::Euler(0.f, -90.f, 0.f));
    runtime.Step(0.1);
    vcam.SceneObject().SetActive(true);
    runtime.Step(0.1);
    // Damping would have covered about 16 of the 90 degrees in this step, so reaching -90 shows
    // that activation starts from the new heading.
    EXPECT_NEAR(headingYaw(), -90.f, 1e-2f);
}

} // namespace
