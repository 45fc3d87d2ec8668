/*
 * Checks the enemy's parts, the bite spot and the punching hand on a fresh PlayScene for each
 * test. The bite spot links the other pieces: an entry by the mosquito starts the player's bite
 * and switches the flying camera, and its Dead call makes the hand punch, which completes the
 * level. Tests change the scene's references before Activate, then step frames and read the state
 * or count the logged errors. Times are simulated, in frames of 0.02 s.
 */
#include "game/BiteSpot.h"
#include "game/EnemyPart.h"
#include "game/Level.h"
#include "game/PlayScene.h"
#include "game/Player.h"
#include "game/Puncher.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/math/Math.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/tween/TweenSystem.h"

#include <gtest/gtest.h>

namespace {

namespace Math = Engine::Math;
using Engine::Vector3;

constexpr double kFrame = 0.02;

// --- EnemyPart ---------------------------------------------------------------------------------

TEST(EnemyPart, AxisDirectionIsTheUnitDirectionToTheAxisObject) {
    Testing::PlayScene scene;
    // The offset (0, 3, 4) has length 5, so the unit direction is (0, 0.6, 0.8).
    scene.axisObj->Transform().SetLocalPosition({0.f, 3.f, 4.f});
    scene.Activate();
    scene.runtime.Step(kFrame);
    EXPECT_NEAR(scene.part->NormalizedAxisDirection.y, 0.6f, 1e-6f);
    EXPECT_NEAR(scene.part->NormalizedAxisDirection.z, 0.8f, 1e-6f);

    // Follows the part as it turns, every frame.
    scene.partObject->Transform().SetRotation(Math::Euler(0.f, 0.f, 90.f));
    // A quarter turn about Z carries the part's +Y onto world -X. The expected value shows that
    // the direction is kept in world space, not in the part's own axes.
    scene.axisObj->Transform().SetLocalPosition({0.f, 1.f, 0.f});
    scene.runtime.Step(kFrame);
    EXPECT_NEAR(scene.part->NormalizedAxisDirection.x, -1.f, 1e-5f);
}

TEST(EnemyPart, AxisObjectOnThePartsOriginGivesZero) {
    Testing::PlayScene scene;
    // The offset is tiny but not zero. Normalizing it would give a full unit vector, while the
    // part must treat it as no direction at all.
    scene.axisObj->Transform().SetLocalPosition({0.f, 0.000001f, 0.f});
    scene.Activate();
    scene.runtime.Step(kFrame);
    EXPECT_EQ(scene.part->NormalizedAxisDirection, Math::kZero);
}

TEST(EnemyPart, MassesOfThePartsActiveBodiesAreScaledOnce) {
    Testing::PlayScene scene;
    Engine::SceneObject& child = scene.partObject->CreateChild("Forearm");
    auto& childBody = child.AddComponent<Engine::Rigidbody>();
    childBody.SetMass(3.f);
    Engine::SceneObject& hidden = scene.partObject->CreateChild("Hidden");
    auto& hiddenBody = hidden.AddComponent<Engine::Rigidbody>();
    hiddenBody.SetMass(3.f);
    // The child is switched off before activation, so its body is neither collected nor scaled: it
    // stays at 3 while the active one goes from 3 to 30.
    hidden.SetActive(false);
    scene.Activate();
    EXPECT_EQ(scene.part->rigidbodies.size(), 2u);
    EXPECT_FLOAT_EQ(scene.partBody->Mass(), 20.f);
    EXPECT_FLOAT_EQ(childBody.Mass(), 30.f);
    EXPECT_FLOAT_EQ(hiddenBody.Mass(), 3.f);

    // Switching the root off and on runs the enabling path again. A second scaling by ten would
    // leave 200 instead of 20.
    scene.root->SetActive(false);
    scene.root->SetActive(true);
    scene.runtime.StepFrames(3, kFrame);
    EXPECT_FLOAT_EQ(scene.partBody->Mass(), 20.f);
}

TEST(EnemyPart, MissingAxisObjectIsReportedOnce) {
    Testing::PlayScene scene;
    scene.part->axisObj = nullptr;
    scene.Activate();
    // Five frames with the reference missing must still give a single error line, so the report
    // may not be repeated on each update.
    scene.runtime.StepFrames(5, kFrame);
    EXPECT_EQ(scene.runtime.CountLines(Engine::LogType::Error, "EnemyPart 'UpperArm': axisObj is not set"),
              1);
    EXPECT_EQ(scene.part->NormalizedAxisDirection, Math::kZero);
}

// --- BiteSpot ----------------------------------------------------------------------------------

Vector3 InSpot(const Testing::PlayScene& scene) {
    // Only 0.1 from the spot's centre, near enough for its trigger to report the mosquito.
    return scene.spotObject->Transform().Position() + Vector3{0.f, 0.f, -0.1f};
}
// Two units away on the same side, far enough for the trigger to report that the mosquito has
// left.
Vector3 OutOfSpot(const Testing::PlayScene& scene) {
    return scene.spotObject->Transform().Position() + Vector3{0.f, 0.f, -2.f};
}

TEST(BiteSpot, StartsTheHeartEffectBeforeTheFirstFrame) {
    Testing::PlayScene scene;
    scene.Activate();
    scene.runtime.Step(kFrame);
    ASSERT_EQ(scene.biteSpot->heartParticles.size(), 1u);
    EXPECT_TRUE(scene.heartParticles->IsEmitting());
}

TEST(BiteSpot, EveryEntryBitesAndTogglesTheFlyingCamera) {
    Testing::PlayScene scene;
    scene.Activate();
    scene.runtime.Step(kFrame);
    ASSERT_TRUE(scene.flyingCamera->SceneObject().ActiveSelf());

    // Three rounds show that the spot reacts to every entry and not just to the first.
    for (int entry = 0; entry < 3; ++entry) {
        SCOPED_TRACE(entry);
        scene.PlaceMosquito(InSpot(scene));
        scene.runtime.Step(kFrame);
        EXPECT_FALSE(scene.flyingCamera->SceneObject().ActiveSelf());
        EXPECT_TRUE(scene.biteSpot->isPlayerEntered);
        EXPECT_TRUE(scene.player->isBiting) << "the entry calls Bite";
        EXPECT_FALSE(scene.heartEffect->ActiveSelf());
        EXPECT_FALSE(scene.heartParticles->Loop());
        EXPECT_TRUE(scene.biteCamera->SceneObject().ActiveSelf())
            << "the bite camera is not switched by code";

        // Undo the bite's approach so that the test moves the mosquito, then leave.
        Engine::TweenSystem::Of(scene.runtime.Runtime()).KillAll();
        // Cleared by hand so that the next round's isBiting can only come from a new call to Bite.
        scene.player->isBiting = false;
        scene.PlaceMosquito(OutOfSpot(scene));
        scene.runtime.Step(kFrame);
        EXPECT_TRUE(scene.flyingCamera->SceneObject().ActiveSelf());
        // The flag stays set after leaving: it tells that the player has been in the spot, not
        // that it is there now.
        EXPECT_TRUE(scene.biteSpot->isPlayerEntered);
    }
}

TEST(BiteSpot, RemembersTheLastEnemyPartThatEntered) {
    Testing::PlayScene scene;
    Engine::SceneObject& other = scene.root->CreateChild("Cheek");
    other.Transform().SetPosition(scene.spotObject->Transform().Position());
    // Kinematic, so the body stays on the spot's centre instead of falling away before the overlap
    // is reported.
    other.AddComponent<Engine::Rigidbody>().SetIsKinematic(true);
    other.AddComponent<Engine::SphereCollider>().SetRadius(0.1f);
    auto& cheek = other.AddComponent<EnemyPart>();
    cheek.axisObj = scene.axisObj;
    scene.Activate();
    scene.runtime.StepFrames(2, kFrame);
    EXPECT_EQ(scene.biteSpot->enemyPart.Get(), &cheek);
    EXPECT_FALSE(scene.biteSpot->isPlayerEntered);
}

TEST(BiteSpot, DeadPunchesAndCompletesTheLevelAtOnce) {
    Testing::PlayScene scene;
    scene.Activate();
    scene.runtime.Step(kFrame);
    // No frame is stepped after this call, so the punch has to complete the level and switch the
    // camera within it.
    scene.biteSpot->Dead();
    EXPECT_TRUE(scene.level->IsCompleted());
    EXPECT_TRUE(scene.finishedCamera->ActiveSelf());
}

// One reference to take away and the error expected for it. The function pointer accepts the
// lambdas below because they capture nothing.
struct MissingCase {
    const char* name;
    void (*remove)(Testing::PlayScene&);
    const char* error;
};

class BiteSpotMissing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(BiteSpotMissing, IsReportedAndNothingBreaks) {
    const MissingCase& c = GetParam();
    Testing::PlayScene scene;
    // The reference goes before activation, so the components never see it set. The mosquito
    // already waits in the spot, and eight seconds cover the whole seven-second bite.
    c.remove(scene);
    scene.PlaceMosquito(InSpot(scene));
    scene.Activate();
    scene.runtime.StepSeconds(8.0, kFrame);
    EXPECT_EQ(scene.runtime.CountLines(Engine::LogType::Error, c.error), 1);
    EXPECT_FALSE(scene.level->IsCompleted());
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fields, BiteSpotMissing,
    ::testing::Values(MissingCase{"Puncher", [](Testing::PlayScene& s) { s.biteSpot->puncher = nullptr; },
                                  "BiteSpot 'BiteSpot': puncher is not set"},
                      MissingCase{"BitePosition",
                                  [](Testing::PlayScene& s) { s.biteSpot->bitePosition = nullptr; },
                                  "BiteSpot 'BiteSpot': bitePosition is not set"},
                      MissingCase{"Level", [](Testing::PlayScene& s) { s.puncher->level = nullptr; },
                                  "Puncher 'Hand': level is not set"}),
    [](const auto& p) { return std::string(p.param.name); });

// --- Puncher -----------------------------------------------------------------------------------

struct PathCase {
    const char* name;
    bool withTargets;
};

class PuncherPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(PuncherPath, CompletesTheLevelWhenThePunchStartsAndSwingsTheHand) {
    Testing::PlayScene scene;
    // Without targets the hand has no path to follow and must end where it began. With them it
    // ends on the second target.
    if (!GetParam().withTargets) {
        scene.puncher->doPathTargets.clear();
    }
    scene.Activate();
    scene.runtime.Step(kFrame);
    const Vector3 start = scene.hand->Transform().Position();
    EXPECT_FALSE(scene.level->IsCompleted());
    // Completion is checked before another frame runs, so it belongs to the start of the punch and
    // not to the end of the swing.
    scene.puncher->Punch(nullptr);
    EXPECT_TRUE(scene.level->IsCompleted());
    EXPECT_TRUE(scene.finishedCamera->ActiveSelf());

    scene.runtime.StepSeconds(1.2, kFrame);
    const Vector3 end = GetParam().withTargets ? scene.pathTargetB->Transform().Position() : start;
    EXPECT_LT(Math::Distance(scene.hand->Transform().Position(), end), 1e-3f);
    // Counting without a text covers every error, so an empty path must not be reported as a
    // fault.
    EXPECT_EQ(scene.runtime.CountLines(Engine::LogType::Error), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, PuncherPath,
                         ::testing::Values(PathCase{"TwoTargets", true}, PathCase{"NoTargets", false}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
