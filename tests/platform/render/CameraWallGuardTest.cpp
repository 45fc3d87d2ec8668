/*
 * Checks how far a camera may stand from its target when wall pieces lie between them, first by
 * asking the guard directly and then by running frames. The first fixture holds one box and one
 * ball, and ClearDistance is compared with distances worked out from them. The second fixture adds
 * a camera, its brain and a virtual camera tied to the same guard, so the guard's answer shows in
 * where the real camera ends up. Those tests set positions, step the runtime and then read the
 * eye.
 */
#include "platform/render/CameraWallGuard.h"

#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraBrain.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/VirtualCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/TestRuntime.h"

namespace {

using Engine::CameraWallGuard;
using Engine::Vector3;
namespace Math = Engine::Math;

// A room wall 0.1 thick across z = 2 (from z 1.95 to 2.05), 4 wide and 3 high, and a ball.
class CameraWallGuardTest : public ::testing::Test {
protected:
    // Box sizes are half extents: 0.05 puts the near face at z = 2 - 0.05 = 1.95, and the margin
    // of 0.2 stops a camera at 1.75. Margin and minimum distance are set here so that the expected
    // numbers do not hang on the guard's defaults.
    void SetUp() override {
        guard.margin = 0.2f;
        guard.minimumDistance = 0.25f;
        guard.AddBox({0.f, 1.5f, 2.f}, Math::kIdentity, {2.f, 1.5f, 0.05f});
        guard.AddSphere({3.f, 1.f, 0.f}, 0.5f);
    }

    // Declared before the guard, which is a reference to a component created in this runtime:
    // members are initialised in the order they are declared.
    Testing::TestRuntime runtime;
    CameraWallGuard& guard = runtime.Create("Room").AddComponent<CameraWallGuard>();
};

TEST_F(CameraWallGuardTest, ACameraInOrBehindAPieceStandsTheMarginInFrontOfIt) {
    struct Case {
        const char* name;
        Vector3 target;
        Vector3 eye;
        float distance; // what the guard allows from the target towards the eye
    };
    // The margin widens each piece: the wall blocks up to x = 2.2 and y = 3.2, so ways at 2.3 and
    // 3.3 pass, and the ball's 0.7 misses a way 0.8 beside it. The slanted way is 5 long for 4 in
    // z, which turns 1.75 into 1.75 * 1.25. The ball stops the way at x = 3 - 0.5 - 0.2 = 2.3, 1.3
    // from its target. A target at z = 1.9 is within the margin but outside the wall, so direction
    // decides: the minimum of 0.25 towards the wall, the full 1.9 away from it.
    const Case cases[] = {
        {"in front of the wall: as it is", {0.f, 1.f, 0.f}, {0.f, 1.f, 1.5f}, 1.5f},
        {"within the margin: pushed back to it", {0.f, 1.f, 0.f}, {0.f, 1.f, 1.9f}, 1.75f},
        {"inside the wall", {0.f, 1.f, 0.f}, {0.f, 1.f, 2.f}, 1.75f},
        {"behind the wall", {0.f, 1.f, 0.f}, {0.f, 1.f, 4.f}, 1.75f},
        {"behind the wall, seen slantwise", {0.f, 1.f, 0.f}, {3.f, 1.f, 4.f}, 1.75f * 1.25f},
        {"past the wall's edge, beyond the margin: clear", {2.3f, 1.f, 0.f}, {2.3f, 1.f, 4.f}, 4.f},
        {"past the wall's edge, within the margin", {2.1f, 1.f, 0.f}, {2.1f, 1.f, 4.f}, 1.75f},
        {"over the wall's top: clear", {0.f, 3.3f, 0.f}, {0.f, 3.3f, 4.f}, 4.f},
        {"behind the ball", {1.f, 1.f, 0.f}, {5.f, 1.f, 0.f}, 1.3f},
        {"the ball beside the way: clear", {1.f, 1.f, 0.8f}, {5.f, 1.f, 0.8f}, 4.f},
        {"the target inside the wall: no push", {0.f, 1.f, 2.f}, {0.f, 1.f, 4.f}, 2.f},
        {"a target against the wall, the camera behind it: as near as allowed",
         {0.f, 1.f, 1.9f},
         {0.f, 1.f, 4.f},
         0.25f},
        {"a target against the wall, the camera away from it: clear",
         {0.f, 1.f, 1.9f},
         {0.f, 1.f, 0.f},
         1.9f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(guard.ClearDistance(c.target, c.eye), c.distance, 1e-4f) << c.name;
    }
}

TEST_F(CameraWallGuardTest, ATurnedPieceIsMetAlongItsOwnAxes) {
    CameraWallGuard& turned = runtime.Create("Turned").AddComponent<CameraWallGuard>();
    // A slab 2 wide along its x, turned 90° about y: it now lies along z, across the way along x.
    turned.AddBox({2.f, 0.f, 0.f}, Math::AngleAxis(90.f, Math::kUp), {1.f, 1.f, 0.1f});
    // The thin half extent now points along x, so the near face is at 2 - 0.1 = 1.9; with the turn
    // ignored it would be at 2 - 1 = 1. This guard keeps its default margin, so the expected value
    // reads it.
    EXPECT_NEAR(turned.ClearDistance({0.f, 0.f, 0.f}, {4.f, 0.f, 0.f}), 1.9f - turned.margin, 1e-4f);
    EXPECT_NEAR(turned.ClearDistance({0.f, 0.f, 1.5f}, {4.f, 0.f, 1.5f}), 4.f, 1e-4f); // past its end
}

TEST_F(CameraWallGuardTest, APropIsTakenFromItsMeshWhereItStands) {
    CameraWallGuard& fromProps = runtime.Create("Props").AddComponent<CameraWallGuard>();
    auto material = Engine::Material::Create("Grey", Engine::Color::White(), Engine::Shader::Lit);
    auto& box = runtime.Create("Box");
    box.Transform().SetPosition({0.f, 0.f, 3.f});
    // The unit cube scaled to a depth of 0.5 has its near face at z = 3 - 0.25 = 2.75. The ball
    // below keeps its radius of 0.5, so its near side is 2.5 from the origin.
    box.Transform().SetLocalScale({2.f, 2.f, 0.5f});
    Engine::MeshRenderer::AddPrimitive(box, Engine::PrimitiveType::Cube, material);
    auto& ball = runtime.Create("Ball");
    ball.Transform().SetPosition({0.f, 0.f, -3.f});
    ball.Transform().SetLocalScale({1.f, 1.f, 1.f});
    Engine::MeshRenderer::AddPrimitive(ball, Engine::PrimitiveType::Sphere, material);
    auto& bare = runtime.Create("Bare");

    EXPECT_TRUE(fromProps.AddProp(box));
    EXPECT_TRUE(fromProps.AddProp(ball));
    // An object with no mesh is refused and must add no obstacle, hence the count of 2 that
    // follows.
    EXPECT_FALSE(fromProps.AddProp(bare));
    EXPECT_EQ(fromProps.ObstacleCount(), 2u);
    const float margin = fromProps.margin;
    EXPECT_NEAR(fromProps.ClearDistance({0.f, 0.f, 0.f}, {0.f, 0.f, 5.f}), 2.75f - margin, 1e-4f);
    EXPECT_NEAR(fromProps.ClearDistance({0.f, 0.f, 0.f}, {0.f, 0.f, -5.f}), 2.5f - margin, 1e-4f);
    // Past the ball's grown radius (0.85 m from its centre) yet within its grown box (0.6 < 0.7).
    EXPECT_NEAR(fromProps.ClearDistance({0.6f, 0.6f, 0.f}, {0.6f, 0.6f, -5.f}), 5.f, 1e-4f)
        << "a ball is a ball, not its box";
}

// A virtual camera standing behind the wall and looking at a target in the room, as the brain moves it.
class GuardedCameraTest : public CameraWallGuardTest {
protected:
    // The base call places the wall and the ball; without it the guard would hold no pieces and
    // nothing would push the camera.
    void SetUp() override {
        CameraWallGuardTest::SetUp();
        target.Transform().SetPosition({0.f, 1.f, 0.f});
        vcam.lookAt = &target;
        vcam.wallGuard = &guard;
    }
    Vector3 Eye() { return camera.Transform().Position(); }

    Engine::SceneObject& target = runtime.Create("Target");
    Engine::Camera& camera = runtime.Create("Camera").AddComponent<Engine::Camera>();
    Engine::CameraBrain& brain = camera.SceneObject().AddComponent<Engine::CameraBrain>();
    Engine::VirtualCamera& vcam = runtime.Create("Fixed").AddComponent<Engine::VirtualCamera>();
};

TEST_F(GuardedCameraTest, AFixedCameraBehindAWallStartsInFrontAndKeepsItsOwnPlace) {
    vcam.SceneObject().Transform().SetPosition({0.f, 1.f, 4.f});
    runtime.Step();
    EXPECT_NEAR(Eye().z, 1.75f, 1e-4f) << "the first pose is in front, with no swing from behind";
    EXPECT_NEAR(Math::Dot(camera.Transform().Forward(), {0.f, 0.f, -1.f}), 1.f, 1e-5f) << "still looks at it";
    runtime.StepFrames(30);
    EXPECT_NEAR(Eye().z, 1.75f, 1e-4f) << "the push does not creep in frame after frame";

    // Moved to where the way passes the wall's end: the camera eases back out to its new place.
    const Vector3 clear{6.f, 1.f, 4.f};
    // The way from the target to here crosses z = 1.75 at x = 6 * 1.75 / 4 = 2.625, beyond the 2.2
    // where the wall stops blocking, and passes about 1.66 from the ball's centre, so the full
    // length of about 7.2 is free.
    vcam.SceneObject().Transform().SetPosition(clear);
    runtime.Step();
    const float out = Math::Distance(Eye(), target.Transform().Position());
    EXPECT_GT(out, 1.75f);
    EXPECT_LT(out, 2.5f) << "eased out, not cut";
    runtime.StepSeconds(4.0);
    // The comparison is exact, so the easing has to finish within the four seconds and not just
    // come close.
    EXPECT_EQ(Eye(), clear) << "back exactly where it stands once the way is clear";
}

TEST_F(GuardedCameraTest, AWallComingBetweenPushesTheCameraInSmoothlyWithinAFewFrames) {
    // A follow camera 3 m behind the target along +z; the target walks along x from beyond the wall's
    // end (x > 2.2: clear) to behind it.
    auto& follower = runtime.Create("Follow").AddComponent<Engine::VirtualCamera>();
    // Has to outrank the fixture's own virtual camera, which lives in the same runtime; the check
    // on the active camera confirms it before anything is measured.
    follower.priority = 20;
    follower.follow = &target;
    follower.lookAt = &target;
    follower.followOffset = {0.f, 0.f, 3.f};
    follower.wallGuard = &guard;
    target.Transform().SetPosition({2.5f, 1.f, 0.f});
    runtime.Step();
    ASSERT_EQ(brain.ActiveVirtualCamera(), &follower);
    EXPECT_NEAR(Eye().z, 3.f, 1e-4f);

    float previous = Eye().z;
    float largestStep = 0.f;
    // -1 stands for not seen yet; each of the two is set once, at the first frame that meets its
    // condition.
    int pushStarts = -1;
    int inFront = -1;
    for (int frame = 0; frame < 60; ++frame) {
        // At 0.02 a frame the target goes from x = 2.5 to 1.3 and passes 2.2 after about 15
        // frames, which leaves some 45 for the push to settle at 1.75.
        target.Transform().SetPosition({2.5f - 0.02f * static_cast<float>(frame + 1), 1.f, 0.f});
        runtime.Step();
        largestStep = std::max(largestStep, std::abs(Eye().z - previous));
        previous = Eye().z;
        if (pushStarts < 0 && Eye().z < 3.f - 1e-3f) {
            pushStarts = frame;
        }
        // 1.95 is the wall's near face: below it the eye is out of the wall, though not yet the
        // full margin in front.
        if (inFront < 0 && Eye().z < 1.95f) {
            inFront = frame;
        }
    }
    EXPECT_NEAR(Eye().z, 1.75f, 1e-3f);
    // Both events must have been seen before they are subtracted: two values of -1 would give 0
    // and pass the limit.
    ASSERT_GE(pushStarts, 0);
    ASSERT_GE(inFront, 0);
    EXPECT_LE(inFront - pushStarts, 3) << "out from behind the wall within three frames of its edge";
    EXPECT_LT(largestStep, 0.95f) << "no cut: the 1.25 m push is spread over frames";
}

} // namespace
