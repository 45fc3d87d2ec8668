#include "game/Player.h"

#include "game/PlayScene.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/math/Math.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/DebugLines.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Engine::Quaternion;
using Engine::Vector3;
namespace Math = Engine::Math;

// One fixed step per frame, so each frame reports each contact once.
constexpr double kFrame = 0.02;
// The same step as a float, for working out expected positions.
constexpr float kDt = 0.02f;
// At 60 frames a second an orientation blend goes exactly dt of the way in a frame.
constexpr double kSixtieth = 1.0 / 60.0;
// Used as the blend factor in expected rotations, so it must match the frame length those tests
// step by.
constexpr float kSixtiethDt = 1.f / 60.f;

// A tolerance of 0 demands equal components, which the tests use where a value must be set
// outright or left untouched.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compares the angle between the two rotations, in degrees, so one bound covers an error about
// whichever axis.
void ExpectSameRotation(const Quaternion& actual, const Quaternion& expected) {
    EXPECT_LT(Math::Angle(actual, expected), 0.01f);
}

// The mosquito hovering just off the part's surface on its +X side: its centre outside the capsule,
// its sphere overlapping the trigger.
Vector3 OnSurface(const Testing::PlayScene& scene) {
    // With a capsule radius of 0.5 and a sphere radius of 0.05, 0.52 puts the centre 0.02 outside
    // the skin and the sphere 0.03 into it. Beyond 0.55 they would no longer touch.
    return scene.partObject->Transform().Position() + Vector3{0.52f, 0.f, 0.f};
}

// The skins are dyed before activation, so white afterwards must come from it. Red already has a
// full red channel, so for the first skin it is the green channel that proves the reset. The one
// particle system expected is the child of the bite effect object.
TEST(Player, CreationCollectsAndStopsBiteParticlesAndResetsColours) {
    Testing::PlayScene scene;
    scene.skinA->SetColor(Engine::Color::Red());
    scene.skinB->SetColor(Engine::Color::Blue());
    scene.Activate();
    ASSERT_EQ(scene.player->biteParticles.size(), 1u);
    EXPECT_FALSE(scene.biteParticles->IsEmitting());
    EXPECT_EQ(scene.skinA->Color().r, 1.f);
    EXPECT_EQ(scene.skinA->Color().g, 1.f);
    EXPECT_EQ(scene.skinB->Color().g, 1.f);
    EXPECT_EQ(scene.skinB->Color().a, 1.f);
}

// Activation has already whitened both skins, so each is dyed again just before the call under
// test.
TEST(Player, ColorResetRunsForTheLevelAndAtQuit) {
    Testing::PlayScene scene;
    scene.Activate();
    scene.skinA->SetColor(Engine::Color::Blue());
    scene.level->Initialize();
    EXPECT_EQ(scene.skinA->Color().r, 1.f);

    // Dyed after the level's reset, so the white seen below can come only from quitting.
    scene.skinB->SetColor(Engine::Color::Blue());
    scene.runtime->Quit();
    EXPECT_EQ(scene.skinB->Color().r, 1.f);
}

// The nose starts 30 degrees up, which gives the forward vector a height of sin 30 = 0.5. The
// velocity is set by hand so that a zero afterwards shows the released stick stopped the body.
TEST(Player, ReleasedStickInFreeFlightStopsAndLevelsOutByFrameTime) {
    Testing::PlayScene scene;
    scene.mosquito->Transform().SetRotation(Math::Euler(-30.f, 20.f, 0.f));
    scene.Activate();
    scene.runtime.Step(kFrame);
    scene.mosquitoBody->SetVelocity({1.f, 2.f, 3.f});

    // Read after the first frame, which may already have levelled the mosquito a little.
    const Quaternion before = scene.mosquito->Transform().Rotation();
    const Vector3 forward = before * Math::kForward;
    const Vector3 level{forward.x, 0.f, forward.z};
    // The goal keeps the heading and drops the pitch, by flattening the forward vector onto the
    // ground plane.
    const Quaternion expected = Math::Lerp(before, Math::LookRotation(level, Math::kUp), kSixtiethDt);
    scene.runtime.Step(kSixtieth);

    ExpectNear(scene.mosquitoBody->Velocity(), Math::kZero, 0.f);
    ExpectSameRotation(scene.mosquito->Transform().Rotation(), expected);
    // Only a part of the pitch goes in one frame; it is gone after a few seconds.
    EXPECT_GT((scene.mosquito->Transform().Rotation() * Math::kForward).y, 0.4f);
    // 500 frames are 10 seconds; a blend that closes about dt of the gap each frame leaves next to
    // nothing of the pitch by then.
    scene.runtime.StepFrames(500, kFrame);
    EXPECT_NEAR((scene.mosquito->Transform().Rotation() * Math::kForward).y, 0.f, 1e-3f);
}

// Half deflection still gives the full forward speed of 3, while the climb scales with the stick.
TEST(Player, PureVerticalDeflectionFliesForwardAndClimbsWithoutTurning) {
    Testing::PlayScene scene;
    scene.player->moveSpeed = 3.f;
    scene.player->altitudeSpeed = 2.f;
    scene.Activate();
    scene.runtime.Step(kFrame);
    scene.SetStick(0.f, 0.5f);

    const Vector3 before = scene.mosquito->Transform().Position();
    const Quaternion rotation = scene.mosquito->Transform().Rotation();
    scene.runtime.Step(kFrame);

    ExpectNear(scene.mosquitoBody->Velocity(), {0.f, 0.f, 3.f});
    // The climb is 0.5 × 2 × 0.02 = 0.02 and moves the transform directly, without waiting for a
    // fixed step.
    EXPECT_NEAR(scene.mosquito->Transform().Position().y, before.y + 0.5f * 2.f * kDt, 1e-5f);
    ExpectSameRotation(scene.mosquito->Transform().Rotation(), rotation);
    ExpectNear(scene.player->targetDirectionNormal, Math::kUp, 0.f);

    // The next frame's fixed step carries it forward at moveSpeed.
    scene.runtime.Step(kFrame);
    // One flight of 3 × 0.02 = 0.06 is expected after two frames, because the first of them just
    // set the velocity.
    EXPECT_NEAR(scene.mosquito->Transform().Position().z, before.z + 3.f * kDt, 1e-4f);
}

TEST(Player, HorizontalDeflectionTurnsByDegreesPerSixtiethOfASecondAtAnyFrameRate) {
    // 0.5 × 3 × 2 = 3 degrees every 1/60 s about the mosquito's up: 36 degrees in 0.2 s.
    const struct {
        // Each pair makes up 0.2 s. At 0.1 s a frame spans six sixtieths and so turns 18 degrees
        // at once.
        double frame;
        int frames;
    } cases[] = {{1.0 / 60.0, 12}, {0.02, 10}, {0.05, 4}, {0.1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        Testing::PlayScene scene;
        scene.player->rotationSpeed = 3.f;
        scene.player->joystickSensitivity = 2.f;
        scene.Activate();
        scene.SetStick(0.5f, 0.f);
        scene.runtime.StepFrames(c.frames, c.frame);
        EXPECT_NEAR(Math::ToEuler(scene.mosquito->Transform().Rotation()).y, 36.f, 1e-3f);
    }
}

// Where a mosquito is after 1.2 s of game time flown at one frame time.
struct Pose {
    Vector3 position;
    Quaternion rotation;
    /// Game seconds the mosquito spent clinging to the part.
    double clingingSeconds = 0.0;
};

// One flight to be compared across frame rates: start pose, held stick, and the tolerances that
// grow with the frame or stay fixed.
struct PathCase {
    const char* what;
    Vector3 start;
    Vector3 startDegrees;
    float h;
    float v;
    /// How far the path may stray from the one flown at 60 fps, in frames' flights and degrees.
    float frameFlights;
    float degrees;
};

// Flies a fresh scene with the stick held from the first frame, and adds up the time in contact by
// sampling the flag after each frame. Clinging time is therefore a whole number of frames.
Pose FlyFor1200Milliseconds(const PathCase& c, double frame) {
    Testing::PlayScene scene;
    scene.player->rotationSpeed = 2.5f;
    scene.PlaceMosquito(c.start);
    scene.mosquito->Transform().SetRotation(Math::Euler(c.startDegrees));
    scene.Activate();
    scene.SetStick(c.h, c.v);
    double clinging = 0.0;
    // Rounded because the quotient may land just under a whole number, and truncating would then
    // lose a frame. A 0.08 s frame gives 15 steps.
    for (long frames = std::lround(1.2 / frame); frames > 0; --frames) {
        scene.runtime.Step(frame);
        clinging += scene.player->isEntryEnemy ? frame : 0.0;
    }
    return {scene.mosquito->Transform().Position(), scene.mosquito->Transform().Rotation(), clinging};
}

TEST(Player, APathPerGameSecondIsTheSameAtEveryFrameRate) {
    const Testing::PlaySceneLayout layout;
    // The same place as OnSurface gives, worked out from the layout because no scene exists yet.
    const Vector3 onPart = layout.partCentre + Vector3{0.52f, 0.f, 0.f};
    const PathCase cases[] = {
        {"flight, turning and climbing", layout.mosquitoStart, {0.f, 0.f, 0.f}, 0.6f, 0.4f, 2.f, 0.1f},
        {"flight, let go: levelling out", layout.mosquitoStart, {-40.f, 20.f, 0.f}, 0.f, 0.f, 0.f, 0.05f},
        {"clinging: round the part, then off it", onPart, {0.f, 0.f, 0.f}, 0.3f, -0.5f, 3.f, 10.f},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Pose reference = FlyFor1200Milliseconds(c, 1.0 / 60.0);
        // Guards the comparison below: the clinging case must really cling for a while, or equal
        // times of zero would pass. The flights must not cling that long.
        EXPECT_EQ(reference.clingingSeconds > 0.3, c.start == onPart);
        for (const double frame : {1.0 / 30.0, 0.05, 0.08, 0.1}) {
            SCOPED_TRACE(frame);
            const Pose pose = FlyFor1200Milliseconds(c, frame);
            // A frame flies straight along the heading it began with, so in flight the path strays by
            // about a frame's flight while the turn and the levelling-out keep to those of 60 fps.
            // Around a curved part each frame's straight flight leaves the skin and is pulled back,
            // which strays a little more.
            const float frameFlight = static_cast<float>(frame); // moveSpeed 1
            // Two flights at a 0.1 s frame allow 0.2 of drift. For the released stick the factor
            // is 0, so the positions must be equal.
            EXPECT_LE(Math::Distance(pose.position, reference.position), c.frameFlights * frameFlight);
            EXPECT_LE(Math::Angle(pose.rotation, reference.rotation), c.degrees);
            // Contact is sampled once a frame, so the leaving moment can differ by up to one
            // frame.
            EXPECT_NEAR(pose.clingingSeconds, reference.clingingSeconds, frame) << "leaves the part as late";
        }
    }
}

// Clings to the part with the stick barely held, so that the clinging axes are computed.
void Cling(Testing::PlayScene& scene) {
    // Without forward speed the mosquito stays at the contact instead of flying off the part.
    scene.player->moveSpeed = 0.f;
    scene.PlaceMosquito(OnSurface(scene));
    scene.Activate();
    // The contact has to be reported before the stick moves, or the first deflection would count
    // as free flight.
    scene.runtime.StepFrames(2, kFrame);
    // A failed assertion here returns from this helper but not from the calling test.
    ASSERT_TRUE(scene.player->isEntryEnemy);
    scene.SetStick(0.f, 0.01f);
    scene.runtime.StepFrames(2, kFrame);
}

// The part's axis points up and the surface faces +X, so the expected frame is X down, Y outwards
// and Z forward, with Z the cross product of X and Y.
TEST(Player, ClingingBuildsTheFrameFromTheSurfaceAndThePartsAxis) {
    Testing::PlayScene scene;
    Cling(scene);
    const Vector3 cp = scene.player->closestPoint;
    ExpectNear(cp, scene.partObject->Transform().Position() + Vector3{0.5f, 0.f, 0.f}, 1e-3f);
    ExpectNear(scene.player->NormalizedAxisDirection, Math::kUp);
    // The axis fields hold points one unit away from the closest point, so subtracting it gives
    // the directions.
    ExpectNear(scene.player->closestPointAxisX - cp, -Math::kUp, 1e-4f);
    ExpectNear(scene.player->closestPointAxisY - cp, Math::kRight, 1e-4f);
    ExpectNear(scene.player->closestPointAxisZ - cp, Math::kForward, 1e-4f);
    ExpectNear(scene.player->targetDirectionNormal, Math::kRight, 1e-4f);
    ExpectNear(scene.debugCube->Transform().Position(), cp, 1e-4f);
    ExpectSameRotation(scene.directionTarget->Transform().Rotation(),
                       Math::LookRotation(Math::kForward, Math::kRight));
    EXPECT_GT(scene.runtime.CountLines(Engine::LogType::Log, "partName: UpperArm"), 0);
}

// The clinging frame is drawn as three diagnostic lines from the closest point, on every step it
// stays, into the runtime's line list even when another part of the game made that list first.
TEST(Player, ClingingDrawsItsAxesIntoTheRuntimesLinesOnEveryStep) {
    Testing::PlayScene scene;
    Engine::DebugLines& lines = Engine::DebugLines::Of(scene.runtime.Runtime());
    Cling(scene);
    const std::size_t drawn = lines.Count();
    scene.runtime.StepFrames(2, kFrame);
    ASSERT_GT(lines.Count(), drawn);
    const Vector3 cp = scene.player->closestPoint;
    const Engine::Vector3 ends[] = {scene.player->closestPointAxisX, scene.player->closestPointAxisY,
                                    scene.player->closestPointAxisZ};
    const Engine::Color colors[] = {Engine::Color::Red(), Engine::Color::Green(), Engine::Color::Blue()};
    ASSERT_GE(lines.Count(), 3u);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const Engine::DebugLine& line = lines.At(lines.Count() - 3 + axis);
        ExpectNear(line.from, cp, 1e-5f);
        ExpectNear(line.to, ends[axis], 1e-5f);
        EXPECT_EQ(line.color, colors[axis]) << axis;
    }
}

TEST(Player, StayLineFollowsAPartRenamedWhileClinging) {
    Testing::PlayScene scene;
    Cling(scene);
    ASSERT_GT(scene.runtime.CountLines(Engine::LogType::Log, "partName: UpperArm"), 0);
    // Names of other lengths and of the same length: the line kept for the part is not reused.
    for (const char* name : {"Forearm", "ForeLeg", "UpperArm"}) {
        const auto before = scene.runtime.CountLines(Engine::LogType::Log, std::string("partName: ") + name);
        scene.partObject->SetName(name);
        scene.runtime.StepFrames(2, kFrame);
        EXPECT_GT(scene.runtime.CountLines(Engine::LogType::Log, std::string("partName: ") + name), before)
            << name;
    }
}

TEST(Player, ReleasedStickWhileClingingTurnsToTheLastClingingFrame) {
    Testing::PlayScene scene;
    Cling(scene);
    scene.SetStick(0.f, 0.f);
    // Taken while the axes are fresh; the expected turn is built from them because a released
    // stick does not recompute them.
    const Vector3 axisY = scene.player->closestPointAxisY;
    const Vector3 axisZ = scene.player->closestPointAxisZ;
    const Vector3 cp = scene.player->closestPoint;
    const Quaternion before = scene.mosquito->Transform().Rotation();
    const Quaternion expected = Math::Lerp(before, Math::LookRotation(axisZ - cp, axisY - cp), kSixtiethDt);
    scene.runtime.Step(kSixtieth);
    ExpectNear(scene.mosquitoBody->Velocity(), Math::kZero, 0.f);
    ExpectSameRotation(scene.mosquito->Transform().Rotation(), expected);

    // Sliding along the part: the closest point follows the contact, the axes stay.
    scene.PlaceMosquito(OnSurface(scene) + Vector3{0.f, 0.3f, 0.f});
    // The straight side of the capsule reaches 0.5 above its centre, so a move of 0.3 stays on it
    // and shifts the closest point by the same 0.3.
    scene.runtime.StepFrames(2, kFrame);
    EXPECT_NEAR(scene.player->closestPoint.y, cp.y + 0.3f, 1e-3f);
    ExpectNear(scene.player->closestPointAxisY, axisY, 0.f);
    ExpectNear(scene.player->closestPointAxisZ, axisZ, 0.f);
}

// The climb uses the normal found in the previous frame, and the normal is renewed afterwards. The
// first free frame therefore still moves along +X, by 1 × 0.02, and the second goes up.
TEST(Player, LeavingAPartWithTheStickHeldUsesTheLastNormalForOneFrame) {
    Testing::PlayScene scene;
    // Leaves the climb as the one motion to measure.
    scene.player->moveSpeed = 0.f;
    Cling(scene);
    scene.SetStick(0.f, 1.f);
    scene.runtime.Step(kFrame);
    ExpectNear(scene.player->targetDirectionNormal, Math::kRight, 1e-4f);

    const Vector3 away = scene.partObject->Transform().Position() + Vector3{3.f, 0.f, 0.f};
    scene.PlaceMosquito(away);
    scene.runtime.Step(kFrame);
    ASSERT_FALSE(scene.player->isEntryEnemy);
    ExpectNear(scene.mosquito->Transform().Position(), away + Vector3{kDt, 0.f, 0.f}, 1e-4f);
    ExpectNear(scene.player->targetDirectionNormal, Math::kUp, 0.f);

    scene.runtime.Step(kFrame);
    ExpectNear(scene.mosquito->Transform().Position(), away + Vector3{kDt, kDt, 0.f}, 1e-4f);
}

// A disabled part is still registered as touched, but the closest point stays at zero and no part
// name is logged.
struct PartCase {
    const char* name;
    bool partEnabled;
    bool closestPointUpdates;
};

class PlayerPartContact : public ::testing::TestWithParam<PartCase> {};

TEST_P(PlayerPartContact, DisabledPartStillCountsAsEnteredButGivesNoClosestPoint) {
    const PartCase& c = GetParam();
    Testing::PlayScene scene;
    scene.part->SetEnabled(c.partEnabled);
    scene.PlaceMosquito(OnSurface(scene));
    scene.Activate();
    scene.runtime.StepFrames(3, kFrame);
    EXPECT_TRUE(scene.player->isEntryEnemy);
    // Zero stands for never updated; the real contact point lies at x = 0.5, so it cannot be
    // mistaken for it.
    EXPECT_EQ(scene.player->closestPoint != Math::kZero, c.closestPointUpdates);
    EXPECT_EQ(scene.runtime.CountLines(Engine::LogType::Log, "partName: ") > 0, c.closestPointUpdates);

    scene.PlaceMosquito(OnSurface(scene) + Vector3{3.f, 0.f, 0.f});
    scene.runtime.Step(kFrame);
    EXPECT_FALSE(scene.player->isEntryEnemy);
}

// The name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Parts, PlayerPartContact,
                         ::testing::Values(PartCase{"Enabled", true, true},
                                           PartCase{"Disabled", false, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The stick is fully held before the bite and never released, so a body that stays still shows
// that input is ignored.
TEST(Player, AfterBiteTheStickHasNoEffect) {
    Testing::PlayScene scene;
    scene.Activate();
    scene.runtime.Step(kFrame);
    scene.SetStick(1.f, 1.f);
    scene.player->Bite(*scene.bitePosition);
    EXPECT_TRUE(scene.player->isBiting);
    // Accepts both a trigger still waiting and a transition already taken.
    EXPECT_EQ(scene.animator->IsTriggerSet("Bite") || scene.animator->IsInState("Bite"), true);
    const Vector3 normal = scene.player->targetDirectionNormal;
    // Clears whatever speed was there, so that movement seen later would have to come from the
    // stick.
    scene.mosquitoBody->SetVelocity(Math::kZero);
    scene.runtime.StepFrames(5, kFrame);
    ExpectNear(scene.mosquitoBody->Velocity(), Math::kZero, 1e-6f);
    ExpectNear(scene.player->targetDirectionNormal, normal, 0.f);
}

// The body is removed before activation. Five frames with the stick held must give one error line
// in total, not one per frame.
TEST(Player, MissingBodyIsReportedOnceAndTheFrameStepSkipped) {
    Testing::PlayScene scene;
    scene.player->rb = nullptr;
    scene.Activate();
    scene.SetStick(1.f, 0.f);
    scene.runtime.StepFrames(5, kFrame);
    EXPECT_EQ(scene.runtime.CountLines(Engine::LogType::Error, "Player 'Mosquito': rb is not set"), 1);
}

} // namespace
