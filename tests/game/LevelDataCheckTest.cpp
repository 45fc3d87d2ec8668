/*
 * Checks the rules a level must keep once it can be read: where the punch ends, what the cameras
 * see, where the bite spot lies and which surfaces flicker. The table cases build a passing level
 * in code, change one thing and compare the problems that come back, so a case also fails when its
 * change trips a second rule. CheckLevel and CheckLooks are tested apart, the latter with base
 * levels of its own. The remaining tests run CheckLevels over folders of files, and one compares
 * its list with what the loader keeps. The base levels' numbers are shared, so changing one can
 * disturb many cases.
 */
#include "game/LevelDataCheck.h"

#include "game/HumanRecipe.h"
#include "game/LevelDataLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/TempDirectory.h"

namespace {

using Engine::Vector3;

// The position is the box's centre and the size its full edge lengths: a wall at y = 1.5 that is 3
// high stands from 0 to 3. Fields not set here keep the defaults of LevelData::Prop.
LevelData::Prop Box(std::string name, Vector3 position, Vector3 size) {
    LevelData::Prop prop;
    prop.name = std::move(name);
    prop.shape = Engine::PrimitiveType::Cube;
    prop.position = position;
    prop.size = size;
    return prop;
}

// A good level: a 5 × 5 m room walled on four sides, a human standing in its middle, the spot on
// the left forearm's front, the punch ending on it, every camera inside the room looking on.
LevelData GoodLevel() {
    LevelData level;
    level.file = "Levels/test.json";
    level.name = "Test";
    level.human.position = {0.f, 1.f, 0.f};
    // Around is an angle in degrees with 0 at the part's front (+Z), and along runs from 0 to 1
    // over its length.
    level.biteSpot = {.part = BodyPart::LeftLowerArm, .along = 0.5f, .around = 0.f};
    // The mosquito hovers in front of the human at z = 1.8 and is turned by 180 degrees to look
    // back at it along -Z.
    level.mosquito.position = {0.f, 1.4f, 1.8f};
    level.mosquito.rotation = {0.f, 180.f, 0.f};
    // The offset turns with the mosquito: its -0.5 along z becomes +0.5, which puts this camera at
    // (0, 2, 2.3), still short of the back wall.
    level.flyingCamera.offset = {0.f, 0.6f, -0.5f};
    // This camera and the finishing one stand at positive z, as the flying one does. The flicker
    // cases rely on that: they need faces towards +Z to be seen and faces towards -Z not to be.
    level.biteCamera.position = {-0.6f, 1.6f, 1.2f};
    level.finishedCamera.position = {1.5f, 1.8f, 1.5f};
    LevelData::Prop floor;
    floor.name = "Ground";
    floor.shape = Engine::PrimitiveType::Plane;
    floor.size = {8.f, 1.f, 8.f};
    // The walls are 0.1 m thick and centred 2.5 m out, so their inner faces lie at 2.45 m. With
    // the ground they fill surroundings[0] to [4], and the first prop a test adds gets index 5, a
    // number the flicker cases depend on.
    level.surroundings = {floor, Box("Wall", {0.f, 1.5f, -2.5f}, {5.f, 3.f, 0.1f}),
                          Box("BackWall", {0.f, 1.5f, 2.5f}, {5.f, 3.f, 0.1f}),
                          Box("LeftWall", {-2.5f, 1.5f, 0.f}, {0.1f, 3.f, 5.f}),
                          Box("RightWall", {2.5f, 1.5f, 0.f}, {0.1f, 3.f, 5.f})};
    // The spot's position follows from the human and the bite spot, so both must be set before
    // this call. The path's last point then matches it exactly, which leaves the punch rule no
    // distance to complain about.
    const Vector3 spot = LevelDataCheck::BiteSpotPosition(level);
    level.puncher.path = {{0.3f, 1.6f, 0.4f}, spot};
    return level;
}

// One line for each problem, and an empty text for an empty list. Comparing this text rather than
// a count makes a failing test print the problems themselves.
std::string Messages(const std::vector<LevelProblem>& problems) {
    std::string text;
    for (const LevelProblem& problem : problems) {
        text += problem.Message() + "\n";
    }
    return text;
}

TEST(LevelDataCheck, AGoodLevelHasNoProblems) {
    const LevelData level = GoodLevel();
    EXPECT_EQ(Messages(LevelDataCheck::CheckLevel(level)), "");
    const Vector3 spot = LevelDataCheck::BiteSpotPosition(level);
    // The left forearm stretched out in the T-pose, its front facing +Z.
    EXPECT_LT(spot.x, -0.5f);
    // The human stands at z = 0, so the spot's world z is just the forearm's radius.
    EXPECT_NEAR(spot.z, HumanRecipe::Shape(BodyPart::LeftLowerArm).radius, 1e-4f);
}

// Puts the spot elsewhere, the punch following it.
void MoveSpot(LevelData& level, const LevelData::BiteSpot& spot) {
    level.biteSpot = spot;
    // Without this the punch would still end at the old spot, and CheckLevel would report a second
    // problem beside the one under test.
    level.puncher.path.back() = LevelDataCheck::BiteSpotPosition(level);
}

// A change to the good level that must break exactly one rule. The values in the table are chosen
// to leave the other rules satisfied.
struct BrokenCase {
    const char* name;
    std::function<void(LevelData&)> breakIt;
    /// The field the one problem names, and words its text holds.
    const char* field;
    // Only a part of the problem's text, searched for as it stands, so the rest of the wording may
    // change without touching the table.
    const char* words;
};

class LevelDataCheckRefuses : public testing::TestWithParam<BrokenCase> {};

TEST_P(LevelDataCheckRefuses, TheBrokenRuleWithItsField) {
    LevelData level = GoodLevel();
    GetParam().breakIt(level);
    const std::vector<LevelProblem> problems = LevelDataCheck::CheckLevel(level);
    // This has to stop the test when it fails, because the lines below read problems[0].
    ASSERT_EQ(problems.size(), 1u) << Messages(problems);
    EXPECT_EQ(problems[0].file, "Levels/test.json");
    EXPECT_EQ(problems[0].field, GetParam().field);
    EXPECT_NE(problems[0].problem.find(GetParam().words), std::string::npos) << problems[0].problem;
}

// The good level's path has two points, so its end is reported as puncher.path[1]. The first case
// lifts that end by 0.2 m, which the message gives as 0.20 m.
const BrokenCase kBroken[] = {
    {"PunchEndingShortOfTheSpot", [](LevelData& l) { l.puncher.path.back() += Vector3(0.f, 0.2f, 0.f); },
     "puncher.path[1]", "0.20 m from the bite spot"},
    {"PunchEndingJustOutOfReach",
     [](LevelData& l) {
         // One centimetre beyond the tolerance, taken from the constant itself so that the case
         // stays just outside if the tolerance changes.
         l.puncher.path.back() += Vector3(0.f, 0.f, LevelDataCheck::kPathEndTolerance + 0.01f);
     },
     "puncher.path[1]", "from the bite spot"},
    {"PunchWithoutPath", [](LevelData& l) { l.puncher.path.clear(); }, "puncher.path",
     "must end at the bite spot"},
    {"FinishingCameraBehindAWall",
     [](LevelData& l) {
         // The back wall ends at z = 2.55, so 2.8 is behind it.
         l.finishedCamera.position = {1.5f, 1.8f, 2.8f};
     },
     "cameras.finished.position", "outside the room's walls"},
    {"BiteCameraAboveTheWalls",
     [](LevelData& l) {
         // The walls are 3 m high, and 3.5 is above them although x and z are still inside the
         // room.
         l.biteCamera.position = {-0.6f, 3.5f, 1.2f};
     },
     "cameras.bite.position", "outside the room's walls"},
    {"BiteCameraInsideAProp",
     [](LevelData& l) {
         // The box is centred on the camera and reaches 0.3 m each way, which keeps it clear of
         // the mosquito at x = 0. A camera inside a prop is reported with the same words as one
         // outside the walls.
         l.surroundings.push_back(Box("Wardrobe", l.biteCamera.position, {0.6f, 0.6f, 0.6f}));
     },
     "cameras.bite.position", "outside the room's walls"},
    {"BiteCameraBehindAProp",
     [](LevelData& l) {
         // Halfway between the camera and the spot, so the thin screen cuts the line of sight
         // wherever the spot is calculated to be.
         const Vector3 between = (l.biteCamera.position + LevelDataCheck::BiteSpotPosition(l)) * 0.5f;
         l.surroundings.push_back(Box("Screen", between, {0.4f, 0.4f, 0.05f}));
     },
     "cameras.bite.position", "hidden by the prop 'Screen'"},
    {"FinishingCameraBehindATurnedProp",
     [](LevelData& l) {
         // The camera stands at x = z = 1.5 and the human at the origin. The panel sits halfway
         // along that diagonal, and the turn by 45 degrees sets its broad side across the view, so
         // the check must take a prop's rotation into account.
         LevelData::Prop panel = Box("Panel", {0.75f, 1.5f, 0.75f}, {1.2f, 1.2f, 0.05f});
         panel.rotation = {0.f, 45.f, 0.f};
         l.surroundings.push_back(panel);
     },
     "cameras.finished.position", "hidden by the prop 'Panel'"},
    {"FlyingCameraThroughAWall",
     [](LevelData& l) {
         // Turned with the mosquito, the offset puts the camera at z = 1.8 + 1 = 2.8, beyond the
         // back wall.
         l.flyingCamera.offset = {0.f, 0.6f, -1.f};
     },
     "cameras.flying.offset", "outside the room's walls"},
    {"FlyingCameraLookingAway",
     [](LevelData& l) {
         // Without the half turn the mosquito looks along +Z, away from the human. The offset is
         // shortened too, so the camera ends at z = 1.5, inside the room, and only the view is
         // wrong.
         l.mosquito.rotation = {0.f, 0.f, 0.f};
         l.flyingCamera.offset = {0.f, 0.3f, -0.3f};
     },
     "cameras.flying.offset", "no part of the human"},
    {"SpotOnTheTrousers", [](LevelData& l) { MoveSpot(l, {.part = BodyPart::LeftThigh}); }, "biteSpot.part",
     "'leftThigh' is clothed"},
    {"SpotOnTheShirt", [](LevelData& l) { MoveSpot(l, {.part = BodyPart::Chest}); }, "biteSpot.part",
     "clothed"},
    {"SpotInTheHair",
     [](LevelData& l) { MoveSpot(l, {.part = BodyPart::Head, .along = 0.95f, .around = 180.f}); },
     "biteSpot.along", "under the hair"},
    {"SpotUnderTheHemOfTheShorts",
     [](LevelData& l) { MoveSpot(l, {.part = BodyPart::LeftShin, .along = 0.f}); }, "biteSpot.along",
     "under the trousers"},
    {"SpotOnAnEye",
     [](LevelData& l) { MoveSpot(l, {.part = BodyPart::Head, .along = 0.6f, .around = -30.f}); },
     "biteSpot.along", "on the eyes"},
    {"MosquitoUnderTheFloor",
     [](LevelData& l) {
         // The camera's offset of 0.6 m upwards leaves it at y = 0.3, above the floor, so only the
         // mosquito itself is outside the room.
         l.mosquito.position = {0.f, -0.3f, 1.8f};
         l.flyingCamera.fieldOfView = 150.f; // wide enough that its camera still sees the human
     },
     "mosquito.position", "outside the room"},
    {"MosquitoInsideAProp",
     [](LevelData& l) {
         // The cupboard reaches 0.25 m from the mosquito, while the flying camera is 0.6 m above
         // and 0.5 m behind it and so stays outside the box.
         l.surroundings.push_back(Box("Cupboard", l.mosquito.position, {0.5f, 0.5f, 0.5f}));
     },
     "mosquito.position", "outside the room"},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, which is why the table's names are written as one word.
INSTANTIATE_TEST_SUITE_P(Rules, LevelDataCheckRefuses, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<BrokenCase>& param) { return param.param.name; });

TEST(LevelDataCheck, SpotsOnTheFaceHandsAndShinsAreSkin) {
    const LevelData::BiteSpot spots[] = {
        {.part = BodyPart::Head, .along = 0.45f, .around = 90.f}, // a cheek
        {.part = BodyPart::Neck, .along = 0.5f, .around = 180.f},
        {.part = BodyPart::RightHand, .along = 0.5f, .around = -90.f},
        {.part = BodyPart::LeftShin, .along = 0.4f, .around = 0.f},
    };
    for (const LevelData::BiteSpot& spot : spots) {
        // A fresh level for each spot, so that no case inherits the spot or the punch of the one
        // before.
        LevelData level = GoodLevel();
        MoveSpot(level, spot);
        EXPECT_EQ(Messages(LevelDataCheck::CheckLevel(level)), "") << BodyParts::Name(spot.part);
    }
}

struct LooksCase {
    const char* name;
    /// Changes the blanket (and may add props) of a level whose blanket's foot lies on the bed's.
    std::function<void(LevelData&)> change;
    /// Whether the two still flicker.
    bool flickers;
};

// Runs one looks case on `level`: no flicker, or exactly one, of surroundings[6], told by `problem`.
void ExpectLooks(const LooksCase& c, LevelData level, const std::string& problem) {
    // The level came by value, so the change stays within this case.
    c.change(level);
    const std::vector<LevelProblem> problems = LevelDataCheck::CheckLooks(level);
    if (!c.flickers) {
        EXPECT_EQ(Messages(problems), "") << c.name;
        return;
    }
    ASSERT_EQ(problems.size(), 1u) << c.name << ": " << Messages(problems);
    // The problem is filed under the later prop of the pair, and its text names the earlier one,
    // surroundings[5].
    EXPECT_EQ(problems[0].field, "surroundings[6]") << c.name;
    EXPECT_EQ(problems[0].problem, problem) << c.name;
}

// A bed in the good room with a blanket whose foot end lies on the bed's (both +Z faces at z = 1),
// seen by the cameras in front of it.
LevelData BedLevel() {
    LevelData level = GoodLevel();
    // The bed runs from z = -2 to 0 and is 0.5 high. The blanket's foot is at -0.4 + 0.8 / 2 = 0,
    // in the same plane, and the two faces overlap in a strip from y = 0.495 to 0.5.
    LevelData::Prop bed = Box("Bed", {0.f, 0.25f, -1.f}, {1.f, 0.5f, 2.f});
    bed.color = {0.95f, 0.95f, 0.92f, 1.f};
    LevelData::Prop blanket = Box("Blanket", {0.f, 0.51f, -0.4f}, {1.02f, 0.03f, 0.8f});
    blanket.color = {0.8f, 0.3f, 0.35f, 1.f};
    blanket.solid = false;
    level.surroundings.push_back(bed);
    level.surroundings.push_back(blanket);
    return level;
}

// The reference points into the level's vector, so adding a prop can invalidate it. Extra props go
// to the end, which keeps the bed at 5 and the blanket at 6.
LevelData::Prop& Blanket(LevelData& level) {
    return level.surroundings[6];
}

// The distances bracket the tolerance: 0.1 mm apart still flickers, 3 mm no longer does. In the
// case of the head ends both faces lie at z = -2 and look towards -Z, away from the cameras.
const LooksCase kLooks[] = {
    {"the foot ends on one plane", [](LevelData&) {}, true},
    {"within a tenth of a millimetre", [](LevelData& l) { Blanket(l).position.z += 0.0001f; }, true},
    {"three millimetres apart", [](LevelData& l) { Blanket(l).position.z += 0.003f; }, false},
    {"of one colour", [](LevelData& l) { Blanket(l).color = l.surroundings[5].color; }, false},
    {"turned a little", [](LevelData& l) { Blanket(l).rotation.y = 5.f; }, false},
    {"the bed's edges rounded", [](LevelData& l) { l.surroundings[5].round = 0.01f; }, false},
    {"the head ends, which no camera faces", [](LevelData& l) { Blanket(l).position.z = -1.6f; }, false},
    {"side by side, touching only along an edge",
     [](LevelData& l) {
         // The second box now spans x = 0.5 to 1.5 beside the bed, which ends at 0.5. Their front
         // faces share the plane z = 0 but no area.
         Blanket(l).position = {1.f, 0.25f, -1.f};
         Blanket(l).size = {1.f, 0.5f, 2.f};
     },
     false},
    {"covered by a footboard",
     [](LevelData& l) {
         // The board fills z = -0.02 to 0.02 and is wider and higher than the bed, so it encloses
         // the shared plane and hides it.
         l.surroundings.push_back(Box("Footboard", {0.f, 0.4f, 0.f}, {1.2f, 0.8f, 0.04f}));
     },
     false},
};

TEST(LevelDataCheck, FacesOfTwoColoursOnOnePlaneWhereACameraSeesThemFlicker) {
    for (const LooksCase& c : kLooks) {
        // Flicker is a matter of looks only: CheckLevel must accept the same change, so a level
        // that flickers is still played.
        LevelData level = BedLevel();
        c.change(level);
        EXPECT_EQ(Messages(LevelDataCheck::CheckLevel(level)), "") << c.name << ": the game plays it";
        ExpectLooks(c, BedLevel(),
                    "its front face lies on the front face of 'Bed' (surroundings[5]) where they overlap, so "
                    "the two flicker through each other; move one of them a few millimetres");
    }
}

// A picture on a stand before the back wall: a frame whose front face (z = -2.185) the cameras see,
// and a disc (a cylinder turned to face them) half sunk in the frame, its front end in that face.
LevelData PictureLevel() {
    LevelData level = GoodLevel();
    LevelData::Prop frame = Box("Frame", {0.f, 1.6f, -2.2f}, {0.8f, 0.6f, 0.03f});
    frame.color = {0.36f, 0.24f, 0.16f, 1.f};
    LevelData::Prop sun;
    sun.name = "Sun";
    sun.shape = Engine::PrimitiveType::Cylinder;
    // The quarter turn about x lays the cylinder's axis along z. With a height of 0.004 its front
    // end is at -2.187 + 0.002 = -2.185, exactly the frame's front.
    sun.position = {0.1f, 1.7f, -2.187f};
    sun.rotation = {90.f, 0.f, 0.f};
    sun.size = {0.1f, 0.004f, 0.1f};
    sun.color = {0.98f, 0.85f, 0.35f, 1.f};
    level.surroundings.push_back(frame);
    level.surroundings.push_back(sun);
    return level;
}

LevelData::Prop& Sun(LevelData& level) {
    return level.surroundings[6];
}

// Moved by 2 mm, the ends lie at -2.183 and -2.187, both off the face. Moved by 4 mm, the back end
// lies on the face at -2.185 but looks away from the cameras.
const LooksCase kEndLooks[] = {
    {"the disc's end on the frame's face", [](LevelData&) {}, true},
    {"the disc's end off the frame's edge", [](LevelData& l) { Sun(l).position.x = 0.6f; }, false},
    {"two millimetres in front", [](LevelData& l) { Sun(l).position.z += 0.002f; }, false},
    {"in front, its back end on the face", [](LevelData& l) { Sun(l).position.z += 0.004f; }, false},
    {"of the frame's colour", [](LevelData& l) { Sun(l).color = l.surroundings[5].color; }, false},
    {"standing upright, its ends on no face", [](LevelData& l) { Sun(l).rotation = {}; }, false},
};

TEST(LevelDataCheck, ACylindersFlatEndOnABoxsFaceOfAnotherColourFlickers) {
    for (const LooksCase& c : kEndLooks) {
        ExpectLooks(c, PictureLevel(),
                    "its flat end lies on a face of 'Frame' (surroundings[5]) where they overlap, so the two "
                    "flicker through each other; move one of them a few millimetres");
    }
}

TEST(LevelDataCheck, TheShippedLevelsKeepEveryRule) {
    Engine::Log log;
    Engine::Resources resources(MOSQUITO_ASSETS_DIR "/Resources", log);
    const std::vector<LevelProblem> problems = LevelDataCheck::CheckLevels(resources);
    EXPECT_EQ(Messages(problems), "");
}

// A designer's folder: the list, a good level, a missing file, a file of the wrong format and one
// that breaks two rules; every problem is listed, in list order, and the game leaves out all but the
// good level.
TEST(LevelDataCheck, AFolderListsEveryProblemAndTheGameLoadsOnlyTheGoodLevels) {
    Testing::TempDirectory temp;
    const std::filesystem::path folder = temp.Path() / "Levels";
    std::filesystem::create_directories(folder);
    const auto write = [&](const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(folder / name) << text;
    };
    Engine::Log log;
    Engine::Resources shipped(MOSQUITO_ASSETS_DIR "/Resources", log);
    const auto good = shipped.LoadText("Levels/01-bed.json");
    ASSERT_NE(good, nullptr);
    std::string text(good->Text());
    write("01-good.json", text);
    write("02-format.json", R"({"name": "Broken"})");
    // The same level with its finishing camera pushed behind the back wall and its spot on the
    // trousers.
    std::string broken = text;
    const std::string camera = R"("finished": {"position": [1.6, 1.8, 1.6])";
    // The replacement below works on the shipped file's exact text. If that level is edited, this
    // stops the test with a clear failure instead of letting replace throw on a position that was
    // not found.
    ASSERT_NE(broken.find(camera), std::string::npos);
    broken.replace(broken.find(camera), camera.size(), R"("finished": {"position": [1.6, 1.8, 4.5])");
    const std::string spot = R"("part": "leftLowerArm")";
    ASSERT_NE(broken.find(spot), std::string::npos);
    broken.replace(broken.find(spot), spot.size(), R"("part": "leftThigh")");
    write("04-rules.json", broken);
    write("levels.json",
          R"({"levels": ["01-good.json", "02-format.json", "03-missing.json", "04-rules.json"]})");

    Engine::Resources resources(temp.Path().string(), log);
    const std::vector<LevelProblem> problems = LevelDataCheck::CheckLevels(resources);
    // One problem each from the second and third files and three from the fourth, whose punch was
    // left at the old spot on purpose.
    ASSERT_EQ(problems.size(), 5u) << Messages(problems);
    EXPECT_EQ(problems[0].file, "Levels/02-format.json");
    EXPECT_NE(problems[0].problem.find("human: missing field"), std::string::npos) << problems[0].problem;
    EXPECT_EQ(problems[1].Message(), "Levels/03-missing.json: no such file in the folder");
    // The spot moved to the thigh: the punch no longer ends on it, and it is clothed.
    EXPECT_EQ(problems[2].field, "puncher.path[2]");
    EXPECT_EQ(problems[3].field, "biteSpot.part");
    EXPECT_EQ(problems[4].field, "cameras.finished.position");
    EXPECT_EQ(problems[4].file, "Levels/04-rules.json");

    auto loaded = LevelDataLoader::LoadAll(resources);
    ASSERT_TRUE(loaded.Ok()) << loaded.ErrorMessage();
    ASSERT_EQ(loaded->levels.size(), 1u);
    EXPECT_EQ(loaded->levels[0].file, "Levels/01-good.json");
    // The loader gives one error for each file it leaves out, so the three problems of the last
    // file shrink to its first one, about the punch.
    ASSERT_EQ(loaded->errors.size(), 3u);
    EXPECT_EQ(loaded->errors[2].rfind("Levels/04-rules.json: puncher.path[2]: the punch ends", 0), 0u)
        << loaded->errors[2];
}

// A list entry that names no file beside the list and a file of bad syntax are problems too, each
// named as the loader names it (the syntax error at its line and column, once).
TEST(LevelDataCheck, ABadEntryAndBadSyntaxAreProblemsOfTheirOwn) {
    Testing::TempDirectory temp;
    std::filesystem::create_directories(temp.Path() / "Levels");
    std::ofstream(temp.Path() / "Levels" / "levels.json") << R"({"levels": ["../..", "broken.json"]})";
    // On the second line two spaces, the six characters of the quoted name and another space come
    // before the 3, which puts it at column 10.
    std::ofstream(temp.Path() / "Levels" / "broken.json") << "{\n  \"name\" 3\n}";
    Engine::Log log;
    Engine::Resources resources(temp.Path().string(), log);
    const std::vector<LevelProblem> problems = LevelDataCheck::CheckLevels(resources);
    ASSERT_EQ(problems.size(), 2u) << Messages(problems);
    EXPECT_EQ(problems[0].Message(), "Levels/levels.json: levels[0]: '../..' is not a file name in Levels/");
    EXPECT_EQ(problems[1].Message(), "Levels/broken.json:2:10: not valid JSON: syntax error while parsing "
                                     "object separator - unexpected number literal; expected ':'");
}

TEST(LevelDataCheck, AListThatCannotBeReadIsOneProblem) {
    Testing::TempDirectory temp;
    Engine::Log log;
    // The folder is empty, without even a Levels directory, and the missing list is reported as a
    // problem rather than as an empty result.
    Engine::Resources resources(temp.Path().string(), log);
    const std::vector<LevelProblem> problems = LevelDataCheck::CheckLevels(resources);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].Message(), "Levels/levels.json: no such file in the folder");
}

} // namespace
