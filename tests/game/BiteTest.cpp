#include "game/BiteSpot.h"
#include "game/PlayScene.h"
#include "game/Player.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/math/Math.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/RigidbodyConstraints.h"

#include <gtest/gtest.h>

namespace {

namespace Math = Engine::Math;

constexpr double kFrame = 0.02;

// The player flies into the bite spot; returns the game time of the frame in which the bite began.
double EnterBiteSpot(Testing::PlayScene& scene) {
    // The mosquito is placed before activation, so the spot can report it within the first few
    // frames.
    scene.PlaceMosquito(scene.spotObject->Transform().Position() + Engine::Vector3{0.f, 0.f, -0.1f});
    scene.Activate();
    // The limit of ten frames turns an entry that is never reported into a failed expectation
    // instead of an endless loop.
    for (int frame = 0; frame < 10 && !scene.player->isBiting; ++frame) {
        scene.runtime.Step(kFrame);
    }
    EXPECT_TRUE(scene.player->isBiting);
    return scene.runtime->Time().TimeSinceStart();
}

void StepUntil(Testing::PlayScene& scene, double gameTime) {
    // The tolerance absorbs rounding in the summed 0.02 s steps. Without it, a time that lands a
    // hair below the target would cost one extra frame.
    while (scene.runtime->Time().TimeSinceStart() < gameTime - 1e-9) {
        scene.runtime.Step(kFrame);
    }
}

TEST(Bite, LastsSevenSecondsFromEntryToTheCompletedLevel) {
    Testing::PlayScene scene;
    const double start = EnterBiteSpot(scene);
    double completedAt = -1.0;
    // Eight seconds leave one spare second after the expected seven. If the level never completes,
    // completedAt keeps its -1 and the assertion below fails.
    while (scene.runtime->Time().TimeSinceStart() < start + 8.0) {
        scene.runtime.Step(kFrame);
        if (scene.level->IsCompleted()) {
            completedAt = scene.runtime->Time().TimeSinceStart();
            break;
        }
    }
    ASSERT_GT(completedAt, 0.0);
    // 1 s approach + 5 × (1 s + 0.2 s), to within one frame.
    EXPECT_NEAR(completedAt - start, 7.0, kFrame + 1e-6);
}

TEST(Bite, ApproachEndsFrozenOnTheBitePositionWithTheEffectsPlaying) {
    Testing::PlayScene scene;
    const double start = EnterBiteSpot(scene);
    EXPECT_TRUE(scene.animator->IsInState("Bite") || scene.animator->IsTriggerSet("Bite"));
    StepUntil(scene, start + 1.1);
    EXPECT_TRUE(Engine::HasAll(scene.mosquitoBody->Constraints(), Engine::RigidbodyConstraints::FreezeAll));
    const Engine::Vector3 at = scene.mosquito->Transform().Position();
    const Engine::Vector3 target = scene.bitePosition->Transform().Position();
    EXPECT_LT(Math::Distance(at, target), 1e-4f);
    EXPECT_LT(Math::Angle(scene.mosquito->Transform().Rotation(), scene.bitePosition->Transform().Rotation()),
              0.01f);
    EXPECT_TRUE(scene.biteParticles->IsPlaying());
    EXPECT_FALSE(scene.level->IsCompleted());
}

struct LoopEnd {
    int loop;
    float hip;
    float redGreen;
};

TEST(Bite, EachSuckingLoopSwellsTheHipAndTintsTheSkinTowardsBlue) {
    // Each loop adds 0.2 to the hip's scale and takes 0.2 from red and green, both starting at 1.
    const LoopEnd ends[] = {
        {1, 1.2f, 0.8f}, {2, 1.4f, 0.6f}, {3, 1.6f, 0.4f}, {4, 1.8f, 0.2f}, {5, 2.0f, 0.0f}};
    Testing::PlayScene scene;
    const double start = EnterBiteSpot(scene);
    for (const LoopEnd& end : ends) {
        // Loop 3, for example, is read at start + 1.0 + 3.6 - 0.1 = 4.5 s, midway through its
        // pause from 4.4 s to 4.6 s.
        SCOPED_TRACE(end.loop);
        // Inside the pause that closes the loop, where the loop's values stand still.
        StepUntil(scene, start + 1.0 + 1.2 * end.loop - 0.1);
        const Engine::Vector3 hip = scene.hip->Transform().LocalScale();
        EXPECT_NEAR(hip.x, end.hip, 1e-4f);
        EXPECT_NEAR(hip.y, end.hip, 1e-4f);
        EXPECT_NEAR(hip.z, end.hip, 1e-4f);
        for (const auto* skin : {scene.skinA.get(), scene.skinB.get()}) {
            EXPECT_NEAR(skin->Color().r, end.redGreen, 1e-4f);
            EXPECT_NEAR(skin->Color().g, end.redGreen, 1e-4f);
            EXPECT_EQ(skin->Color().b, 1.f);
            EXPECT_EQ(skin->Color().a, 1.f);
        }
    }
}

TEST(Bite, BiteEaseShapesTheSuckingTweens) {
    Testing::PlayScene scene;
    // The ease is set before the bite begins. At half time InQuad gives 0.5 × 0.5 = 0.25 of the
    // 0.2 swell, hence 1.05.
    scene.player->biteEase = Engine::Ease::InQuad;
    const double start = EnterBiteSpot(scene);
    StepUntil(scene, start + 1.5);
    // Halfway through the first loop: linear would read 1.1, in-quadratic 1.05.
    EXPECT_NEAR(scene.hip->Transform().LocalScale().x, 1.05f, 0.01f);
}

TEST(Bite, FewerThanTwoSkinMaterialsIsReportedAndTheSequenceDoesNotRun) {
    Testing::PlayScene scene;
    scene.player->enemyMaterials = {scene.skinA};
    const double start = EnterBiteSpot(scene);
    // The wait runs past the usual seven seconds, so a late completion would show too.
    StepUntil(scene, start + 8.0);
    EXPECT_EQ(scene.runtime.CountLines(Engine::LogType::Error, "Player 'Mosquito': enemyMaterials"), 1);
    EXPECT_EQ(scene.hip->Transform().LocalScale().x, 1.f);
    EXPECT_EQ(scene.skinA->Color().r, 1.f);
    EXPECT_FALSE(scene.level->IsCompleted());
}

TEST(Bite, WithoutABiteSpotTheEndIsReported) {
    Testing::PlayScene scene;
    scene.player->biteSpot = nullptr;
    scene.Activate();
    // Bite is called directly, and 7.5 s then carry the sequence past its end, where the missing
    // spot matters.
    scene.player->Bite(*scene.bitePosition);
    scene.runtime.StepSeconds(7.5, kFrame);
    EXPECT_EQ(scene.runtime.CountLines(Engine::LogType::Error, "Player 'Mosquito': biteSpot is not set"), 1);
    EXPECT_FALSE(scene.level->IsCompleted());
}

} // namespace

namespace {

// Counts the bite spot's entries and exits of the player.
class EntryCounter : public Engine::Behaviour {
public:
    int entries = 0;
    int exits = 0;
    void OnTriggerEnter(Engine::Collider& other) override { entries += other.GetComponent<Player>() ? 1 : 0; }
    void OnTriggerExit(Engine::Collider& other) override { exits += other.GetComponent<Player>() ? 1 : 0; }
};

// The mosquito flies into the spot at its speed with a frame of 0.1 s (five physics steps): the bite
// carries it onto the bite position and it stays in the spot, so the bite begins once and the skin
// is tinted once over.
TEST(Bite, AMosquitoFlyingInAtALowFrameRateStaysInTheSpotAndBitesOnce) {
    Testing::PlayScene scene;
    auto& counter = scene.spotObject->AddComponent<EntryCounter>();
    scene.PlaceMosquito(scene.spotObject->Transform().Position() + Engine::Vector3{0.f, 0.f, -0.8f});
    scene.player->moveSpeed = 5.f; // half a metre a frame: more than the spot is wide
    scene.Activate();
    scene.SetStick(0.f, 1e-3f); // straight ahead, into the spot
    for (int frame = 0; frame < 20 && !scene.player->isBiting; ++frame) {
        scene.runtime.Step(0.1);
    }
    ASSERT_TRUE(scene.player->isBiting);
    for (int frame = 0; frame < 80 && !scene.level->IsCompleted(); ++frame) {
        scene.runtime.Step(0.1);
    }
    ASSERT_TRUE(scene.level->IsCompleted());
    EXPECT_EQ(counter.entries, 1);
    EXPECT_EQ(counter.exits, 0) << "the mosquito left the spot while it bit";
    for (const auto& skin : {scene.skinA, scene.skinB}) {
        EXPECT_NEAR(skin->Color().r, 0.f, 1e-5f) << "one bite's tint, not two";
        EXPECT_NEAR(skin->Color().b, 1.f, 1e-5f);
    }
}

} // namespace
