// Every shipped level played from its first frame to the punch by the autopilot, one test case per
// level and frame time so that ctest runs them side by side: the human opens at rest in its pose,
// the mosquito stays on the skin while it sucks, the punching hand reaches it, and the level is
// finished within the autopilot's time limit.

#include "game/Autopilot.h"
#include "game/BiteSpot.h"
#include "game/HumanRecipe.h"
#include "game/Level.h"
#include "game/LevelDataLoader.h"
#include "game/LevelRecipe.h"
#include "game/MosquitoRecipe.h"
#include "game/Player.h"
#include "game/Puncher.h"
#include "platform/core/Resources.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/VirtualJoystick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/TestRuntime.h"

namespace {

using Engine::Vector3;
namespace Math = Engine::Math;

// Seconds of game time. The same value limits the level itself, through levelTimeLimit, and the
// loop that waits for the bite.
constexpr double kTimeLimit = 60.0;

Engine::RuntimeSettings WithAssets() {
    Engine::RuntimeSettings settings;
    settings.resourceDirectory = MOSQUITO_ASSETS_DIR "/Resources";
    return settings;
}

// Called while the test cases are being generated, before a fixture exists, hence the runtime of
// its own. A list that fails to load becomes an empty vector, which yields no cases.
std::vector<std::string> ShippedLevels() {
    Testing::TestRuntime runtime(WithAssets());
    auto files = LevelDataLoader::LoadList(runtime->Resources());
    EXPECT_TRUE(files.Ok()) << files.ErrorMessage();
    return files.Ok() ? *files : std::vector<std::string>{};
}

// The distance from `point` to the hand's solid box.
float DistanceToHand(const Engine::SceneObject& hand, BodyPart part, const Vector3& point) {
    const HumanRecipe::PartShape& shape = HumanRecipe::Shape(part);
    // Turns the point into the hand's own frame, then shifts it by half the length, because the
    // object's origin is at the start of the hand and the box is centred halfway along +Y.
    const Vector3 local = Math::Inverse(hand.Transform().Rotation()) * (point - hand.Transform().Position()) -
                          Vector3(0.f, shape.length * 0.5f, 0.f);
    const Vector3 half = shape.boxSize * 0.5f;
    // Clamping gives the point of the box closest to `local`. With a half size of 0.04 on x, a
    // point at (0.05, 0, 0) clamps to (0.04, 0, 0) and is 0.01 away; a point inside clamps to
    // itself and gives 0.
    const Vector3 nearest{std::clamp(local.x, -half.x, half.x), std::clamp(local.y, -half.y, half.y),
                          std::clamp(local.z, -half.z, half.z)};
    return Math::Distance(local, nearest);
}

struct PlayCase {
    std::string file;
    double frameTime;
};

void PrintTo(const PlayCase& play, std::ostream* out) {
    *out << play.file << " at " << play.frameTime << " s frames";
}

std::vector<PlayCase> PlayCases() {
    std::vector<PlayCase> cases;
    for (const std::string& file : ShippedLevels()) {
        // Long frames are covered as well as short ones: 60, 30 and 10 frames per second, so 20
        // files would make 60 cases.
        for (const double frameTime : {1.0 / 60.0, 1.0 / 30.0, 0.1}) {
            cases.push_back({file, frameTime});
        }
    }
    return cases;
}

class LevelPlay : public testing::TestWithParam<PlayCase> {
protected:
    void SetUp() override {
        auto loaded = LevelDataLoader::Load(runtime->Resources(), GetParam().file);
        ASSERT_TRUE(loaded.Ok()) << loaded.ErrorMessage();
        data = *loaded;
        joystick = &runtime.Create("Joystick").AddComponent<Engine::VirtualJoystick>();
        root = &runtime->Instantiate(LevelRecipe::Make(
            data,
            {.joystick = joystick, .autopilot = true, .levelTimeLimit = static_cast<float>(kTimeLimit)}));
        level = root->GetComponent<Level>();
        player = root->GetComponentInChildren<Player>();
        spot = root->GetComponentInChildren<BiteSpot>();
        puncher = root->GetComponentInChildren<Puncher>();
        human = root->Find("Human");
        // The test body dereferences these pointers without checks; a fatal failure in SetUp keeps
        // GoogleTest from running it.
        ASSERT_TRUE(level && player && spot && puncher && human);
    }

    // Advances the runtime and gameTime together. The loops of the test end on gameTime, so
    // stepping the runtime directly would put their limits out.
    void Step() {
        runtime.Step(GetParam().frameTime);
        gameTime += GetParam().frameTime;
    }

    std::vector<Vector3> PartPositions() const {
        std::vector<Vector3> positions;
        for (std::size_t i = 0; i < kBodyPartCount; ++i) {
            const Engine::SceneObject* part =
                human->Find(std::string(BodyParts::Name(static_cast<BodyPart>(i))));
            // A part that is not found still takes a slot, which keeps each index equal to its
            // BodyPart value.
            positions.push_back(part ? part->Transform().Position() : Vector3(0.f));
        }
        return positions;
    }

    // Declared first and so destroyed last; the pointers below refer to objects that live in it.
    Testing::TestRuntime runtime{WithAssets()};
    LevelData data;
    Engine::VirtualJoystick* joystick = nullptr;
    Engine::SceneObject* root = nullptr;
    Engine::SceneObject* human = nullptr;
    Level* level = nullptr;
    Player* player = nullptr;
    BiteSpot* spot = nullptr;
    Puncher* puncher = nullptr;
    double gameTime = 0.0;
};

TEST_P(LevelPlay, TheAutopilotBitesAndThePunchLandsOnTheMosquito) {
    // The first frame shown, then a second of play: the body holds its pose.
    Step();
    const std::vector<Vector3> opening = PartPositions();
    while (gameTime < 1.0) {
        Step();
    }
    const std::vector<Vector3> afterASecond = PartPositions();
    for (std::size_t i = 0; i < kBodyPartCount; ++i) {
        EXPECT_LT(Math::Distance(opening[i], afterASecond[i]), 0.01f)
            << BodyParts::Name(static_cast<BodyPart>(i)) << " moved in the level's first second";
    }

    // Ends on a bite, on a failed level or one second past the limit, so a level without a bite
    // cannot hang the run; the assertion after it accepts only the bite.
    while (!player->isBiting && !level->IsFailed() && gameTime < kTimeLimit + 1.0) {
        Step();
    }
    ASSERT_TRUE(player->isBiting) << "no bite within " << kTimeLimit << " s";
    const double biteStart = gameTime;

    // The approach takes a second; then the mosquito sits on its bite position while it sucks,
    // wherever the skin is.
    float farthestOffSkin = 0.f;
    while (!level->IsCompleted() && gameTime < biteStart + 10.0) {
        Step();
        // At 0.1 s frames, sampling starts once more than 1.1 s have passed since the bite was
        // seen. Completion is asked again because the step just taken may have finished the level.
        if (gameTime > biteStart + 1.0 + GetParam().frameTime && !level->IsCompleted()) {
            farthestOffSkin =
                std::max(farthestOffSkin, Math::Distance(player->Transform().Position(),
                                                         spot->bitePosition->Transform().Position()));
        }
    }
    ASSERT_TRUE(level->IsCompleted())
        << "the punch came " << gameTime - biteStart << " s after the bite began";
    EXPECT_LT(farthestOffSkin, 0.01f) << "the mosquito drifted off the skin while it sucked";
    EXPECT_LE(gameTime, kTimeLimit) << "finished after " << gameTime << " s";
    RecordProperty("gameSeconds", std::to_string(gameTime));

    // The punch: the hand arrives at the mosquito within its second and stays on it; only its arm
    // follows it, the rest of the body holds its pose.
    const Vector3 mosquito = player->Transform().Position();
    const std::vector<Vector3> beforeThePunch = PartPositions();
    const double punchStart = gameTime;
    float nearest = 1e9f;
    // Half a second longer than the punch, so that a hand bouncing off after contact shows up in
    // atEnd.
    while (gameTime < punchStart + 1.5) {
        Step();
        nearest = std::min(nearest, DistanceToHand(puncher->SceneObject(), data.puncher.hand, mosquito));
    }
    // The distance runs to the mosquito's centre, so touching its surface already leaves kRadius;
    // 2 cm are allowed on top.
    const float reach = MosquitoRecipe::kRadius + 0.02f;
    EXPECT_LT(nearest, reach) << "the hand came no closer than " << nearest << " m to the mosquito";
    const float atEnd = DistanceToHand(puncher->SceneObject(), data.puncher.hand, mosquito);
    EXPECT_LT(atEnd, reach) << "the hand sprang back to " << atEnd << " m from the mosquito";
    const std::vector<Vector3> afterThePunch = PartPositions();
    const std::optional<BodyPart> lowerArm = BodyParts::Parent(data.puncher.hand);
    // The chain goes from hand to lower arm to upper arm. Both optionals are dereferenced, so the
    // puncher's part needs two ancestors.
    const std::optional<BodyPart> upperArm = BodyParts::Parent(*lowerArm);
    for (std::size_t i = 0; i < kBodyPartCount; ++i) {
        const auto part = static_cast<BodyPart>(i);
        if (part != data.puncher.hand && part != *lowerArm && part != *upperArm) {
            EXPECT_LT(Math::Distance(beforeThePunch[i], afterThePunch[i]), 0.01f)
                << BodyParts::Name(part) << " moved at the punch";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelPlay, testing::ValuesIn(PlayCases()),
                         [](const testing::TestParamInfo<PlayCase>& param) {
                             // "Levels/01-bed.json" at 1/30 s becomes "01_bed_30fps". Without a
                             // slash find gives npos, and adding 1 wraps to 0, which keeps the
                             // whole string.
                             std::string name = param.param.file.substr(param.param.file.find('/') + 1);
                             name = name.substr(0, name.find('.'));
                             for (char& c : name) {
                                 // GoogleTest takes only letters, digits and underscores in these
                                 // names. The cast matters because isalnum is undefined for
                                 // negative char values.
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name + "_" + std::to_string(std::lround(1.0 / param.param.frameTime)) +
                                    "fps";
                         });

} // namespace
