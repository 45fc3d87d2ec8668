#include "game/Autopilot.h"

#include "game/BiteSpot.h"
#include "game/Level.h"
#include "game/LevelDataLoader.h"
#include "game/LevelRecipe.h"
#include "game/Player.h"
#include "game/SurroundingsRecipe.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/VirtualJoystick.h"

#include <gtest/gtest.h>

#include "support/TestRuntime.h"

namespace {

using Engine::Vector2;
using Engine::Vector3;

struct SteerCase {
    const char* what;
    Vector3 forward;
    Vector3 up;
    Vector3 target;
    Vector2 expected;
};

TEST(Autopilot, SteersByTheTurnAboutItsOwnUpAndTheHeightAlongIt) {
    const Autopilot pilot; // full turn at 25 degrees, full climb at 0.15 m
    // Both axes are proportional and clamped to -1..1: 10 degrees give 10 / 25 = 0.4, 0.075 m
    // gives 0.5, 45 degrees give 1. The tangent places the target exactly 10 degrees aside. Height
    // is measured along `up`, so with up = +X a target at x = -0.15 is a full descent.
    const SteerCase cases[] = {
        {"straight ahead", {0, 0, 1}, {0, 1, 0}, {0, 0, 5}, {0.f, 0.f}},
        {"45 degrees right: full right", {0, 0, 1}, {0, 1, 0}, {5, 0, 5}, {1.f, 0.f}},
        {"10 degrees left", {0, 0, 1}, {0, 1, 0}, {-std::tan(0.17453292f) * 5.f, 0, 5}, {-0.4f, 0.f}},
        {"behind: a full turn", {0, 0, 1}, {0, 1, 0}, {0.2f, 0, -5}, {1.f, 0.f}},
        {"half the climb distance up", {0, 0, 1}, {0, 1, 0}, {0, 0.075f, 5}, {0.f, 0.5f}},
        {"far below", {0, 0, 1}, {0, 1, 0}, {0, -3, 5}, {0.f, -1.f}},
        // Clinging to the side of a limb: up is the skin's outward direction (+X here).
        {"clinging: towards the mosquito's +Y turns left about +X",
         {0, 0, 1},
         {1, 0, 0},
         {0, 5, 5},
         {-1.f, 0.f}},
        {"clinging: the skin below is a descent", {0, 0, 1}, {1, 0, 0}, {-0.15f, 0, 5}, {0.f, -1.f}},
    };
    for (const SteerCase& c : cases) {
        const Vector2 input = pilot.Steer({0, 0, 0}, c.forward, c.up, c.target);
        EXPECT_NEAR(input.x, c.expected.x, 1e-3f) << c.what;
        EXPECT_NEAR(input.y, c.expected.y, 1e-3f) << c.what;
    }
}

// A piece of the room between the mosquito and the spot is flown over: the way leads above its top
// until the mosquito is past it; what stands beside or behind the way, or the human, changes nothing.
TEST(Autopilot, FliesOverAPieceOfTheRoomInItsWay) {
    Testing::TestRuntime runtime;
    auto& pilot = runtime.Create("Autopilot").AddComponent<Autopilot>();
    const auto addBox = [&](const char* name, Vector3 centre, Vector3 size, int layer) {
        Engine::SceneObject& box = runtime.Create(name);
        box.Transform().SetPosition(centre);
        auto& collider = box.AddComponent<Engine::BoxCollider>();
        collider.SetSize(size);
        collider.SetLayer(layer);
    };
    // A shelf 1.2 m high across the way at z = 2, a cupboard off to the side, a body part on the way.
    addBox("Shelf", {0.f, 0.6f, 2.f}, {2.f, 1.2f, 0.3f}, SurroundingsRecipe::kLayer);
    addBox("Cupboard", {3.f, 1.f, 2.f}, {0.5f, 2.f, 0.5f}, SurroundingsRecipe::kLayer);
    addBox("Arm", {0.f, 1.f, 3.2f}, {0.1f, 0.1f, 0.4f}, 8);
    runtime.Step(0.02);

    const Vector3 spot{0.f, 0.5f, 4.f};
    const float overShelf = 1.2f + pilot.overflyClearance;
    struct Case {
        const char* what;
        Vector3 from;
        float height;
    };
    const Case cases[] = {
        {"level with the shelf: over it", {0.f, 0.9f, 0.f}, overShelf},
        {"just above the shelf, it would come down into it: stay over it", {0.f, 1.4f, 1.75f}, overShelf},
        {"past the shelf: down to the spot", {0.f, 1.4f, 2.5f}, spot.y},
        {"the shelf is not on this way", {2.2f, 0.9f, 0.f}, spot.y},
        {"a body part on the way is not in the way", {0.f, 1.f, 2.6f}, spot.y},
        {"at the spot", spot + Vector3(0.f, 0.2f, -0.1f), spot.y},
    };
    for (const Case& c : cases) {
        const Vector3 waypoint = pilot.Waypoint(c.from, spot);
        EXPECT_NEAR(waypoint.y, c.height, 0.03f) << c.what;
        EXPECT_EQ(waypoint.x, spot.x) << c.what;
        EXPECT_EQ(waypoint.z, spot.z) << c.what;
    }
}

// A real level with the autopilot, built in a test runtime with the game's assets.
class AutopilotLevel : public testing::Test {
protected:
    // The joystick is made outside the level and passed in, so tests can read it or press it. The
    // function returns void because ASSERT_ checks need that.
    void Build(float timeLimit) {
        auto data = LevelDataLoader::Load(runtime->Resources(), "Levels/01-bed.json");
        ASSERT_TRUE(data.Ok()) << data.ErrorMessage();
        joystick = &runtime.Create("Joystick").AddComponent<Engine::VirtualJoystick>();
        root = &runtime->Instantiate(
            LevelRecipe::Make(*data, {.joystick = joystick, .autopilot = true, .levelTimeLimit = timeLimit}));
        level = root->GetComponent<Level>();
        player = root->GetComponentInChildren<Player>();
        pilot = root->GetComponentInChildren<Autopilot>();
        ASSERT_TRUE(level && player && pilot);
    }

    // Static because it runs in the initialiser of `runtime`, before the fixture is fully built.
    static Engine::RuntimeSettings WithAssets() {
        Engine::RuntimeSettings settings;
        settings.resourceDirectory = MOSQUITO_ASSETS_DIR "/Resources";
        return settings;
    }

    Testing::TestRuntime runtime{WithAssets()};
    Engine::VirtualJoystick* joystick = nullptr;
    Engine::SceneObject* root = nullptr;
    Level* level = nullptr;
    Player* player = nullptr;
    Autopilot* pilot = nullptr;
};

TEST_F(AutopilotLevel, MovesTheStickOnlyAndLetsGoOnceTheBiteBegins) {
    Build(60.f);
    runtime.Step();
    EXPECT_NE(joystick->Direction(), Vector2(0.f, 0.f)) << "the autopilot holds the stick";
    // The frame limit, half the level's 60 s, turns a mosquito that gets lost into a failure
    // instead of an endless loop.
    for (int frame = 0; frame < 60 * 30 && !player->isBiting; ++frame) {
        runtime.Step();
    }
    ASSERT_TRUE(player->isBiting) << "the mosquito reached the bite spot within 30 s";
    // One more frame gives the pilot the chance to see that biting has begun and release the
    // stick.
    runtime.Step();
    EXPECT_EQ(joystick->Horizontal(), 0.f);
    EXPECT_EQ(joystick->Vertical(), 0.f);
}

TEST_F(AutopilotLevel, AFingerOnTheStickLeavesTheMosquitoWhereItIs) {
    Build(60.f);
    ASSERT_TRUE(joystick->PointerDown({0.f, 0.f})); // held at the centre: the stick reads zero
    const Vector3 start = player->Transform().Position();
    runtime.StepSeconds(2.0);
    EXPECT_EQ(player->Transform().Position(), start) << "the autopilot never moves the mosquito itself";
    EXPECT_FALSE(level->IsFailed());
}

TEST_F(AutopilotLevel, ALevelNotFinishedInTheTimeLimitFailsWithAWarning) {
    // Short enough that the mosquito is still on its way to the spot when the time runs out.
    Build(0.5f);
    // 0.4 s and then 0.6 s lie on both sides of the 0.5 s limit, far enough from it that one frame
    // more or less does not matter.
    runtime.StepSeconds(0.4);
    EXPECT_FALSE(level->IsFailed());
    EXPECT_FALSE(pilot->TimedOut());
    runtime.StepSeconds(0.2);
    ASSERT_FALSE(player->isBiting);
    EXPECT_TRUE(level->IsFailed());
    EXPECT_FALSE(level->IsCompleted());
    EXPECT_TRUE(pilot->TimedOut());
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Warning, "Autopilot: Bed not finished in 0.5 s"), 1);
    EXPECT_EQ(joystick->Direction(), Vector2(0.f, 0.f)) << "the stick is let go";
    const Vector3 stopped = player->Transform().Position();
    // Another second shows that timing out is final: no more movement and no second warning.
    runtime.StepSeconds(1.0);
    EXPECT_EQ(player->Transform().Position(), stopped);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Warning, "not finished"), 1) << "reported once";
}

} // namespace
