#include "game/LevelDataLoader.h"

#include "platform/core/Log.h"
#include "platform/core/Resources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDirectory.h"

namespace {

using Json = nlohmann::json;

constexpr const char* kFile = "Levels/03-sofa.json";

// The smallest level the loader accepts: every required field, nothing optional.
Json MinimalLevel() {
    return Json::parse(R"({
        "name": "Test",
        "human": {"position": [0, 0.6, 0], "rotation": [0, 0, 0]},
        "biteSpot": {"part": "leftLowerArm", "along": 0.5, "around": 0},
        "mosquito": {"position": [0, 1, -2], "rotation": [0, 0, 0]},
        "puncher": {"hand": "rightHand", "path": [[0, 1, 0]]},
        "cameras": {
            "flying": {"offset": [0, 1, -1]},
            "bite": {"position": [0, 1, -1]},
            "finished": {"position": [0, 2, -2]}
        },
        "surroundings": [{"name": "Ground", "shape": "plane", "position": [0, 0, 0], "size": [8, 1, 8]}]
    })");
}

TEST(LevelDataLoader, AMinimalLevelLoadsWithTheDefaults) {
    auto level = LevelDataLoader::Parse(kFile, MinimalLevel().dump());
    ASSERT_TRUE(level.Ok()) << level.ErrorMessage();
    EXPECT_EQ(level->file, kFile);
    EXPECT_EQ(level->biteSpot.part, BodyPart::LeftLowerArm);
    EXPECT_EQ(level->puncher.hand, BodyPart::RightHand);
    EXPECT_EQ(level->mosquito.moveSpeed, 1.f);
    EXPECT_EQ(level->surroundings.size(), 1u);
    EXPECT_EQ(level->surroundings[0].shape, Engine::PrimitiveType::Plane);
    EXPECT_EQ(level->human.joints[BodyParts::Index(BodyPart::Neck)].HP, LevelData::Joint{}.HP);
}

TEST(LevelDataLoader, JointsTakeTheDefaultEntryAndTheirOwn) {
    Json json = MinimalLevel();
    json["human"]["joints"] = Json::parse(R"({"default": {"HP": 300, "ignoreDamageThreshould": 50},
                                              "neck": {"HP": 7}})");
    auto level = LevelDataLoader::Parse(kFile, json.dump());
    ASSERT_TRUE(level.Ok()) << level.ErrorMessage();
    const auto& neck = level->human.joints[BodyParts::Index(BodyPart::Neck)];
    const auto& knee = level->human.joints[BodyParts::Index(BodyPart::LeftShin)];
    EXPECT_EQ(neck.HP, 7);
    EXPECT_EQ(neck.ignoreDamageThreshould, 50.f);
    EXPECT_EQ(knee.HP, 300);
}

struct BadCase {
    const char* what;
    const char* pointer; // where the change goes (JSON pointer)
    Json value;          // the new value; null removes the field
    const char* message; // the whole expected message
};

class LevelDataLoaderRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(LevelDataLoaderRefuses, NamingTheFileAndTheField) {
    const BadCase& bad = GetParam();
    Json json = MinimalLevel();
    const Json::json_pointer at(bad.pointer);
    if (bad.value.is_null()) {
        json[at.parent_pointer()].erase(at.back());
    } else {
        json[at] = bad.value;
    }
    auto level = LevelDataLoader::Parse(kFile, json.dump());
    ASSERT_FALSE(level.Ok()) << bad.what;
    EXPECT_EQ(level.ErrorMessage(), bad.message) << bad.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LevelDataLoaderRefuses,
    testing::Values(
        BadCase{"missing field", "/biteSpot/part", nullptr,
                "Levels/03-sofa.json: biteSpot.part: missing field"},
        BadCase{"missing section", "/cameras/finished", nullptr,
                "Levels/03-sofa.json: cameras.finished: missing field"},
        BadCase{"wrong type", "/mosquito/moveSpeed", "fast",
                "Levels/03-sofa.json: mosquito.moveSpeed: expected a number, found string"},
        BadCase{"object expected", "/human", Json::array({1, 2}),
                "Levels/03-sofa.json: human: expected an object, found array"},
        BadCase{"unknown part", "/biteSpot/part", "lefthand",
                "Levels/03-sofa.json: biteSpot.part: no body part named 'lefthand'"},
        BadCase{"unknown part in the pose", "/human/pose", Json{{"tail", {0, 0, 0}}},
                "Levels/03-sofa.json: human.pose.tail: no body part named 'tail'"},
        BadCase{"unknown finishing camera target", "/cameras/finished/lookAt", "Chest",
                "Levels/03-sofa.json: cameras.finished.lookAt: no body part named 'Chest'"},
        BadCase{"a part that is no hand", "/puncher/hand", "head",
                "Levels/03-sofa.json: puncher.hand: 'head' is not a hand (leftHand or rightHand)"},
        BadCase{
            "the hips have no joint", "/human/joints", Json{{"hips", {{"HP", 5}}}},
            "Levels/03-sofa.json: human.joints.hips: the hips are the root of the body and have no joint"},
        BadCase{"not finite as a float", "/mosquito/position/1", 1e39,
                "Levels/03-sofa.json: mosquito.position[1]: not a finite number"},
        BadCase{"too few numbers", "/human/position", Json::array({0, 1}),
                "Levels/03-sofa.json: human.position: expected 3 numbers, found 2"},
        BadCase{"too many numbers", "/puncher/path/0", Json::array({0, 1, 2, 3}),
                "Levels/03-sofa.json: puncher.path[0]: expected 3 numbers, found 4"},
        BadCase{"zero size", "/surroundings/0/size/2", 0,
                "Levels/03-sofa.json: surroundings[0].size[2]: must be greater than 0"},
        BadCase{"negative radius", "/biteSpot/radius", -0.1,
                "Levels/03-sofa.json: biteSpot.radius: must be greater than 0"},
        BadCase{"along beyond the part", "/biteSpot/along", 1.5,
                "Levels/03-sofa.json: biteSpot.along: must be between 0 and 1"},
        BadCase{"colour out of range", "/surroundings/0/color", Json::array({1.5, 0, 0}),
                "Levels/03-sofa.json: surroundings[0].color[0]: must be between 0 and 1"},
        BadCase{"unknown shape", "/surroundings/0/shape", "cone",
                "Levels/03-sofa.json: surroundings[0].shape: unknown shape 'cone' (box, sphere, capsule, "
                "cylinder, plane)"},
        BadCase{"misspelt field", "/mosquito/moveSped", 2,
                "Levels/03-sofa.json: mosquito.moveSped: unknown field"},
        BadCase{"HP not whole", "/human/joints", Json{{"neck", {{"HP", 10.5}}}},
                "Levels/03-sofa.json: human.joints.neck.HP: expected a whole number, found 10.5"},
        BadCase{"field of view", "/cameras/bite/fieldOfView", 180,
                "Levels/03-sofa.json: cameras.bite.fieldOfView: must be between 0 and 180 (exclusive)"},
        BadCase{"empty name", "/name", "", "Levels/03-sofa.json: name: must not be empty"}),
    [](const testing::TestParamInfo<BadCase>& param) {
        std::string name = param.param.what;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(LevelDataLoader, NumbersBeyondDoubleAndBrokenSyntaxAreRefused) {
    std::string text = MinimalLevel().dump();
    const std::string along = "\"along\":0.5";
    ASSERT_NE(text.find(along), std::string::npos);
    text.replace(text.find(along), along.size(), "\"along\":1e999");
    auto huge = LevelDataLoader::Parse(kFile, text);
    ASSERT_FALSE(huge.Ok());
    EXPECT_EQ(huge.ErrorMessage(), "Levels/03-sofa.json: not valid JSON: a number is too large");

    auto broken = LevelDataLoader::Parse(kFile, "{\"name\": \"x\",");
    ASSERT_FALSE(broken.Ok());
    EXPECT_EQ(broken.ErrorMessage().rfind("Levels/03-sofa.json: not valid JSON at byte ", 0), 0u)
        << broken.ErrorMessage();
}

TEST(LevelDataLoader, TheListIsCheckedToo) {
    auto empty = LevelDataLoader::ParseList("Levels/levels.json", R"({"levels": []})");
    ASSERT_FALSE(empty.Ok());
    EXPECT_EQ(empty.ErrorMessage(), "Levels/levels.json: levels: the list is empty");

    auto outside = LevelDataLoader::ParseList("Levels/levels.json", R"({"levels": ["../secret.json"]})");
    ASSERT_FALSE(outside.Ok());
    EXPECT_EQ(outside.ErrorMessage(),
              "Levels/levels.json: levels[0]: '../secret.json' is not a file name in Levels/");

    auto wrong = LevelDataLoader::ParseList("Levels/levels.json", R"({"levels": [3]})");
    ASSERT_FALSE(wrong.Ok());
    EXPECT_EQ(wrong.ErrorMessage(), "Levels/levels.json: levels[0]: expected a text, found number");

    auto good = LevelDataLoader::ParseList("Levels/levels.json", R"({"levels": ["a.json", "b.json"]})");
    ASSERT_TRUE(good.Ok()) << good.ErrorMessage();
    EXPECT_EQ(*good, (std::vector<std::string>{"Levels/a.json", "Levels/b.json"}));
}

TEST(LevelDataLoader, LoadAllLeavesOutTheBadFilesAndSaysWhy) {
    Testing::TempDirectory folder;
    std::filesystem::create_directories(folder.Path() / "Levels");
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder.Path() / "Levels" / name) << text;
    };
    Json bad = MinimalLevel();
    bad["biteSpot"]["part"] = "lefthand";
    write("levels.json", R"({"levels": ["01-good.json", "02-bad.json", "03-missing.json"]})");
    Engine::Log log;
    // A good level keeps the level rules too: the shipped first level.
    Engine::Resources shipped(MOSQUITO_ASSETS_DIR "/Resources", log);
    const auto good = shipped.LoadText("Levels/01-bed.json");
    ASSERT_NE(good, nullptr);
    write("01-good.json", std::string(good->Text()));
    write("02-bad.json", bad.dump());

    Engine::Resources resources(folder.String(), log);
    auto loaded = LevelDataLoader::LoadAll(resources);
    ASSERT_TRUE(loaded.Ok()) << loaded.ErrorMessage();
    ASSERT_EQ(loaded->levels.size(), 1u);
    EXPECT_EQ(loaded->levels[0].file, "Levels/01-good.json");
    EXPECT_EQ(loaded->errors, (std::vector<std::string>{
                                  "Levels/02-bad.json: biteSpot.part: no body part named 'lefthand'",
                                  "Levels/03-missing.json: no such file in the resource folder",
                              }));

    auto noList = LevelDataLoader::LoadAll(resources, "Levels/other.json");
    ASSERT_FALSE(noList.Ok());
    EXPECT_EQ(noList.ErrorMessage(), "Levels/other.json: no such file in the resource folder");
}

} // namespace
