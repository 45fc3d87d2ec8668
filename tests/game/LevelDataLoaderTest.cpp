/*
 * Checks how level files and the list of levels are read, and the exact message given when one is
 * refused. The cases for a single level start from one minimal JSON value, change it, write it out
 * as text and hand that to Parse, so they need no files. ParseList is tested on text in the same
 * way, while Load and LoadAll read from temporary folders through Resources. Messages are mostly
 * compared whole, since they tell a level's author which file and field to mend. A refused level
 * yields an error, whereas a bad entry in a list costs only that entry.
 */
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

// Parse is given the text directly, so this name need not exist on disk. It only labels the level
// and starts each message.
constexpr const char* kFile = "Levels/03-sofa.json";

// The smallest level the loader accepts: every required field, nothing optional.
Json MinimalLevel() {
    // The single prop is surroundings[0], so a prop that a test appends is reported as
    // surroundings[1]. A field that becomes required in the loader has to be added here too, or
    // nearly every test below fails.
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
    // From here on the fields are absent from the JSON, apart from the prop's shape and count, so
    // these values are the loader's defaults.
    EXPECT_EQ(level->mosquito.moveSpeed, 1.f);
    EXPECT_EQ(level->surroundings.size(), 1u);
    EXPECT_EQ(level->surroundings[0].shape, Engine::PrimitiveType::Plane);
    EXPECT_EQ(level->surroundings[0].round, 0.f);
    EXPECT_TRUE(level->surroundings[0].solid);
    EXPECT_TRUE(level->surroundings[0].shadows);
    // Compared with a fresh Joint instead of a number, so the test follows the struct if its
    // default changes.
    EXPECT_EQ(level->human.joints[BodyParts::Index(BodyPart::Neck)].HP, LevelData::Joint{}.HP);
}

TEST(LevelDataLoader, JointsTakeTheDefaultEntryAndTheirOwn) {
    Json json = MinimalLevel();
    // The neck gives only its HP, so it must take 50 from the default entry for the other field.
    // The left shin has no entry at all and takes 300 from the default.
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

// One change to the minimal level and the message it must cause. The pointer may name a field the
// minimal level lacks, which is then added.
struct BadCase {
    const char* what;
    const char* pointer; // where the change goes (JSON pointer)
    // As null stands for removal, this table cannot test a field whose value in the file is null.
    Json value;          // the new value; null removes the field
    const char* message; // the whole expected message
};

class LevelDataLoaderRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(LevelDataLoaderRefuses, NamingTheFileAndTheField) {
    const BadCase& bad = GetParam();
    Json json = MinimalLevel();
    const Json::json_pointer at(bad.pointer);
    if (bad.value.is_null()) {
        // Erasing by name works on JSON objects only, so a case that removes something must point
        // at an object's field and not at an array's element.
        json[at.parent_pointer()].erase(at.back());
    } else {
        // Indexing by pointer creates a missing field. That is how the misspelt moveSped gets into
        // the file, and how optional fields such as moveSpeed get their bad values.
        json[at] = bad.value;
    }
    auto level = LevelDataLoader::Parse(kFile, json.dump());
    // The message is read only after a refusal. If the bad level loads, the test stops here and
    // names the case.
    ASSERT_FALSE(level.Ok()) << bad.what;
    EXPECT_EQ(level.ErrorMessage(), bad.message) << bad.what;
}

// A braced pair that starts with a text becomes a JSON object, so lists of numbers are marked with
// Json::array where the kind matters. The value 1e39 is a valid double but lies beyond the largest
// float, about 3.4e38, so it must be refused when it is narrowed. Messages write array positions
// in brackets, counted from 0: /mosquito/position/1 is reported as mosquito.position[1].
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
        BadCase{"empty name", "/name", "", "Levels/03-sofa.json: name: must not be empty"},
        BadCase{"shadows not a truth value", "/surroundings/0/shadows", "none",
                "Levels/03-sofa.json: surroundings[0].shadows: expected true or false, found string"},
        BadCase{"unknown marker", "/surroundings/0/marker", "exit",
                "Levels/03-sofa.json: surroundings[0].marker: unknown marker 'exit' (goal, deathTrigger)"}),
    [](const testing::TestParamInfo<BadCase>& param) {
        // GoogleTest allows only letters, digits and underscores in these names, so "wrong type"
        // becomes "wrong_type". Two descriptions must not become equal by this, because the names
        // have to be unique.
        std::string name = param.param.what;
        for (char& c : name) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold.
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// A prop given as JSON text, with either the rounding it loads with or the message that refuses
// it.
struct RoundingCase {
    const char* what;
    const char* prop;  // the prop in the file
    // Not looked at in the cases that expect an error, where the table just holds 0.
    float round;       // what it loads as, when it loads
    const char* error; // the whole expected message, or empty when it loads
};

// The mat is 0.02 thick, so its limit is 0.02 / 2 = 0.01: exactly 0.01 loads and 0.015 is refused.
// A sphere may say 0, which asks for no rounding, but no positive value.
const RoundingCase kRoundings[] = {
    {"a soft box", R"({"name": "Pillow", "shape": "box", "position": [0, 1, 0], "size": [0.6, 0.1, 0.3],
                      "round": 0.04})",
     0.04f, ""},
    {"rounded as far as its thinnest side allows", R"({"name": "Mat", "shape": "box", "position": [0, 0, 0],
                      "size": [1, 0.02, 2], "round": 0.01})",
     0.01f, ""},
    {"sharp edges said outright on any shape", R"({"name": "Ball", "shape": "sphere", "position": [0, 1, 0],
                      "size": [1, 1, 1], "round": 0})",
     0.f, ""},
    {"rounder than its thinnest side", R"({"name": "Mat", "shape": "box", "position": [0, 0, 0],
                      "size": [1, 0.02, 2], "round": 0.015})",
     0.f, "Levels/03-sofa.json: surroundings[1].round: must be at most half the box's shortest edge (0.01)"},
    {"a shape without edges", R"({"name": "Ball", "shape": "sphere", "position": [0, 1, 0], "size": [1, 1, 1],
                      "round": 0.1})",
     0.f, "Levels/03-sofa.json: surroundings[1].round: only a box has edges to round"},
    {"negative",
     R"({"name": "Box", "shape": "box", "position": [0, 1, 0], "size": [1, 1, 1], "round": -0.1})", 0.f,
     "Levels/03-sofa.json: surroundings[1].round: must be 0 or more"},
    {"not a number", R"({"name": "Box", "shape": "box", "position": [0, 1, 0], "size": [1, 1, 1],
                      "round": "soft"})",
     0.f, "Levels/03-sofa.json: surroundings[1].round: expected a number, found string"},
};

TEST(LevelDataLoader, RoundedEdgesAreForBoxesAndNoRounderThanTheirThinnestSide) {
    for (const RoundingCase& c : kRoundings) {
        Json json = MinimalLevel();
        // Appended after the ground, so the prop is surroundings[1] in the messages and in the
        // check of the loaded value.
        json["surroundings"].push_back(Json::parse(c.prop));
        auto level = LevelDataLoader::Parse(kFile, json.dump());
        // The expected message decides which way a case must go. It is turned into a std::string
        // so that the text is tested and not the pointer.
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(level.Ok()) << c.what << ": " << level.ErrorMessage();
            EXPECT_FLOAT_EQ(level->surroundings[1].round, c.round) << c.what;
        } else {
            ASSERT_FALSE(level.Ok()) << c.what;
            EXPECT_EQ(level.ErrorMessage(), c.error) << c.what;
        }
    }
}

TEST(LevelDataLoader, APropMayThrowNoShadow) {
    Json json = MinimalLevel();
    // The minimal level leaves this field out and loads with shadows on, so only reading the field
    // can make the check below pass.
    json["surroundings"][0]["shadows"] = false;
    auto level = LevelDataLoader::Parse(kFile, json.dump());
    ASSERT_TRUE(level.Ok()) << level.ErrorMessage();
    EXPECT_FALSE(level->surroundings[0].shadows);
}

TEST(LevelDataLoader, NumbersBeyondDoubleAndBrokenSyntaxAreRefused) {
    // The number is put in by editing the text, because a Json value cannot carry it: 1e999
    // overflows a double to infinity, which the library writes out as null.
    std::string text = MinimalLevel().dump();
    const std::string along = "\"along\":0.5";
    // The search relies on dump writing no spaces. Should the minimal level's value change, this
    // fails here instead of letting replace throw.
    ASSERT_NE(text.find(along), std::string::npos);
    text.replace(text.find(along), along.size(), "\"along\":1e999");
    auto huge = LevelDataLoader::Parse(kFile, text);
    ASSERT_FALSE(huge.Ok());
    // Unlike the syntax errors in the next test, this message gives no line or column after the
    // file's name.
    EXPECT_EQ(huge.ErrorMessage(), "Levels/03-sofa.json: not valid JSON: a number is too large");
}

// A syntax error is placed as an editor shows it: the line and the column (in characters) of the
// first character the parser could not take.
TEST(LevelDataLoader, ASyntaxErrorNamesItsLineAndColumn) {
    struct Case {
        const char* what;
        const char* text;
        const char* expected;
    };
    // In the first case the third line has two spaces, seven characters of quoted name and a space
    // before the brace, hence column 11. The text cut short has 13 characters, and its error is
    // placed one past them, at 14. In the third case each Ü takes two bytes in UTF-8, so counting
    // bytes would give 17 where 15 is expected.
    const Case cases[] = {
        {"missing colon on line 3", "{\n  \"name\": \"x\",\n  \"human\" {}\n}",
         "Levels/03-sofa.json:3:11: not valid JSON: syntax error while parsing object separator - "
         "unexpected '{'; expected ':'"},
        {"cut short", "{\"name\": \"x\",",
         "Levels/03-sofa.json:1:14: not valid JSON: syntax error while parsing object key - unexpected end "
         "of input; expected string literal"},
        {"columns count characters", "{\"name\": \"ÜÜ\" x}",
         "Levels/03-sofa.json:1:15: not valid JSON: syntax error while parsing object - invalid literal; "
         "last read: '\"ÜÜ\" x'; expected '}'"},
        {"trailing comma on line 2", "{\"name\": \"x\",\n}",
         "Levels/03-sofa.json:2:1: not valid JSON: syntax error while parsing object key - unexpected '}'; "
         "expected string literal"},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure below. A failed ASSERT leaves the whole test, so the
        // cases after it are not run.
        SCOPED_TRACE(c.what);
        auto broken = LevelDataLoader::Parse(kFile, c.text);
        ASSERT_FALSE(broken.Ok());
        EXPECT_EQ(broken.ErrorMessage(), c.expected);
    }
}

// Every prop is built into a scene object: a file with a runaway count is refused at once, with the
// count in the message, instead of holding the game while it builds them.
TEST(LevelDataLoader, ALevelBeyondSaneBoundsIsRefused) {
    const auto props = [](std::size_t count) {
        Json json = MinimalLevel();
        // A copy, taken before the array is replaced on the next line, since the prop lives inside
        // that array.
        const Json prop = json["surroundings"][0];
        json["surroundings"] = Json::array();
        for (std::size_t i = 0; i < count; ++i) {
            json["surroundings"].push_back(prop);
        }
        return json;
    };
    // The limit itself must still load; one more prop is refused.
    EXPECT_TRUE(LevelDataLoader::Parse(kFile, props(LevelDataLoader::kMaxProps).dump()).Ok());
    auto many = LevelDataLoader::Parse(kFile, props(LevelDataLoader::kMaxProps + 1).dump());
    ASSERT_FALSE(many.Ok());
    // The limit is written out in the message, so a change to kMaxProps needs a change here as
    // well, and the same holds for kMaxPathPoints below.
    EXPECT_EQ(many.ErrorMessage(), "Levels/03-sofa.json: surroundings: 513 props; a level holds at most 512");

    Json path = MinimalLevel();
    path["puncher"]["path"] = Json::array();
    // Runs up to and including the limit, which makes 64 + 1 = 65 waypoints.
    for (std::size_t i = 0; i <= LevelDataLoader::kMaxPathPoints; ++i) {
        // The braces make one waypoint of three numbers, not three separate entries.
        path["puncher"]["path"].push_back({0, 1, 0});
    }
    auto longPath = LevelDataLoader::Parse(kFile, path.dump());
    ASSERT_FALSE(longPath.Ok());
    EXPECT_EQ(longPath.ErrorMessage(),
              "Levels/03-sofa.json: puncher.path: 65 waypoints; a punch has at most 64");
}

// A level file of 160,000 props (16 MB) is refused by its size as it is read, before it is parsed.
TEST(LevelDataLoader, AHugeLevelFileIsRefusedAsItIsRead) {
    Testing::TempDirectory folder;
    std::filesystem::create_directories(folder.Path() / "Levels");
    Json json = MinimalLevel();
    const Json prop = json["surroundings"][0];
    json["surroundings"] = Json::array();
    for (int i = 0; i < 160000; ++i) {
        json["surroundings"].push_back(prop);
    }
    // The stream is a temporary and closes at the end of the statement, so the whole file is on
    // disk before Load opens it.
    std::ofstream(folder.Path() / "Levels" / "huge.json") << json.dump();
    Engine::Log log;
    Engine::Resources resources(folder.String(), log);
    auto huge = LevelDataLoader::Load(resources, "Levels/huge.json");
    ASSERT_FALSE(huge.Ok());
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the file's name.
    EXPECT_EQ(huge.ErrorMessage().rfind("Levels/huge.json: ", 0), 0u);
    // The file's own size comes before these words and depends on how the JSON is written, so only
    // the fixed part is compared. The limit is 1024 * 1024 bytes.
    EXPECT_NE(huge.ErrorMessage().find("bytes; a level file holds at most 1048576"), std::string::npos)
        << huge.ErrorMessage();
}

TEST(LevelDataLoader, TheListIsCheckedToo) {
    // A list without entries is an error of the whole list, not a success with nothing in it.
    auto empty = LevelDataLoader::ParseList("Levels/levels.json", R"({"levels": []})");
    ASSERT_FALSE(empty.Ok());
    EXPECT_EQ(empty.ErrorMessage(), "Levels/levels.json: levels: the list is empty");

    auto good = LevelDataLoader::ParseList("Levels/levels.json", R"({"levels": ["a.json", "b.json"]})");
    ASSERT_TRUE(good.Ok()) << good.ErrorMessage();
    // Entries are names relative to the list: its folder is put before each, so the results can be
    // handed to Load as they are.
    EXPECT_EQ(*good, (std::vector<std::string>{"Levels/a.json", "Levels/b.json"}));

    // Beside a list outside any folder, the entries are plain names too.
    auto top = LevelDataLoader::ParseList("levels.json", R"({"levels": ["a.json"]})");
    ASSERT_TRUE(top.Ok()) << top.ErrorMessage();
    EXPECT_EQ(*top, (std::vector<std::string>{"a.json"}));
}

// An entry that cannot name a file beside the list costs only its own level: the other entries stay,
// in their order, and the bad ones are described.
TEST(LevelDataLoader, ABadListEntryIsLeftOutAndTheOthersStay) {
    // The caller may leave out this argument, as the test above does. Given, it collects one
    // message for each entry that is dropped.
    std::vector<std::string> errors;
    auto files = LevelDataLoader::ParseList(
        "Levels/levels.json", R"({"levels": ["a.json", "../..", "../secret.json", "..", "", 3, "b/c.json",
                                             "d\\e.json", "f.json"]})",
        &errors);
    ASSERT_TRUE(files.Ok()) << files.ErrorMessage();
    EXPECT_EQ(*files, (std::vector<std::string>{"Levels/a.json", "Levels/f.json"}));
    // The index in each message is the entry's place in the file, counting the dropped ones, so an
    // author can find it. The backslash is escaped once in the JSON and once in this C++ text, and
    // both stand for the name with a single backslash.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Levels/levels.json: levels[1]: '../..' is not a file name in Levels/",
                          "Levels/levels.json: levels[2]: '../secret.json' is not a file name in Levels/",
                          "Levels/levels.json: levels[3]: '..' is not a file name in Levels/",
                          "Levels/levels.json: levels[4]: '' is not a file name in Levels/",
                          "Levels/levels.json: levels[5]: expected a text, found number",
                          "Levels/levels.json: levels[6]: 'b/c.json' is not a file name in Levels/",
                          "Levels/levels.json: levels[7]: 'd\\e.json' is not a file name in Levels/",
                      }));
}

TEST(LevelDataLoader, LoadAllLeavesOutTheBadFilesAndSaysWhy) {
    Testing::TempDirectory folder;
    std::filesystem::create_directories(folder.Path() / "Levels");
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder.Path() / "Levels" / name) << text;
    };
    Json bad = MinimalLevel();
    // This level fails while it is parsed, since the name of the hand must be written leftHand, so
    // its message is the one Parse gives.
    bad["biteSpot"]["part"] = "lefthand";
    write("levels.json",
          R"({"levels": ["01-good.json", "../..", "02-bad.json", "03-missing.json", "04-good.json"]})");
    Engine::Log log;
    // A good level keeps the level rules too: the shipped first level.
    Engine::Resources shipped(MOSQUITO_ASSETS_DIR "/Resources", log);
    const auto good = shipped.LoadText("Levels/01-bed.json");
    ASSERT_NE(good, nullptr);
    // The same text is stored under two names, one before and one after the bad entries, to show
    // that loading carries on past them and keeps the list's order.
    write("01-good.json", std::string(good->Text()));
    write("04-good.json", std::string(good->Text()));
    write("02-bad.json", bad.dump());

    Engine::Resources resources(folder.String(), log);
    auto loaded = LevelDataLoader::LoadAll(resources);
    // The call as a whole succeeds although three entries fail. Their messages are in errors, next
    // to the levels that did load.
    ASSERT_TRUE(loaded.Ok()) << loaded.ErrorMessage();
    ASSERT_EQ(loaded->levels.size(), 2u);
    EXPECT_EQ(loaded->levels[0].file, "Levels/01-good.json");
    EXPECT_EQ(loaded->levels[1].file, "Levels/04-good.json");
    // One message for each entry left out, in the order of the list, whether the entry itself, the
    // file's content or a missing file is the cause.
    EXPECT_EQ(loaded->errors, (std::vector<std::string>{
                                  "Levels/levels.json: levels[1]: '../..' is not a file name in Levels/",
                                  "Levels/02-bad.json: biteSpot.part: no body part named 'lefthand'",
                                  "Levels/03-missing.json: no such file in the folder",
                              }));

    // Without the list there is nothing to go through, so here the whole call fails instead of
    // returning no levels and one error.
    auto noList = LevelDataLoader::LoadAll(resources, "Levels/other.json");
    ASSERT_FALSE(noList.Ok());
    EXPECT_EQ(noList.ErrorMessage(), "Levels/other.json: no such file in the folder");
}

} // namespace
