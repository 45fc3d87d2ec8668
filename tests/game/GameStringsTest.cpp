/*
 * Checks how on-screen words are chosen by system language and read from JSON, with English
 * standing in for whatever a file does not supply. One group tests the language-to-file mapping
 * alone; a second writes small JSON files into a temporary resource folder and loads them through
 * a test runtime. Both the resulting words and the logged errors are checked, since a fallback
 * word by itself looks like a normal result. The last test loads the game's own files and compares
 * them with the shipped level list.
 */
#include "game/GameStrings.h"

#include "game/LevelDataLoader.h"
#include "platform/core/Resources.h"
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

namespace {

using Engine::SystemLanguage;

struct FileCase {
    SystemLanguage language;
    const char* file;
};

class GameStringsFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(GameStringsFile, EachLanguageReadsItsFileAndTheRestReadEnglish) {
    EXPECT_EQ(GameStrings::FileFor(GetParam().language), GetParam().file);
}

// Plain Chinese shares the simplified file, while traditional Chinese gets English rather than
// simplified text.
INSTANTIATE_TEST_SUITE_P(Languages, GameStringsFile,
                         ::testing::Values(FileCase{SystemLanguage::English, "Strings/en.json"},
                                           FileCase{SystemLanguage::Japanese, "Strings/ja.json"},
                                           FileCase{SystemLanguage::Chinese, "Strings/zh.json"},
                                           FileCase{SystemLanguage::ChineseSimplified, "Strings/zh.json"},
                                           FileCase{SystemLanguage::ChineseTraditional, "Strings/en.json"},
                                           FileCase{SystemLanguage::Korean, "Strings/en.json"},
                                           FileCase{SystemLanguage::Other, "Strings/en.json"}));

// A resource folder with one strings file of the test's making.
class GameStringsTest : public ::testing::Test {
protected:
    GameStringsTest()
        : runtime(Settings(folder.String())) {}

    // Static because the constructor calls it while the runtime member is still being initialised.
    static Engine::RuntimeSettings Settings(const std::string& resources) {
        Engine::RuntimeSettings settings;
        settings.resourceDirectory = resources;
        return settings;
    }

    // The temporary stream closes at the end of its statement, so the text is on disk before a
    // following Load. Writing the same file again replaces its content.
    void Write(const std::string& text, const char* file = "ja.json") {
        std::filesystem::create_directories(folder.Path() / "Strings");
        std::ofstream(folder.Path() / "Strings" / file) << text;
    }

    GameStrings Load(SystemLanguage language = SystemLanguage::Japanese) {
        return GameStrings::Load(runtime->Resources(), runtime->Log(), language);
    }

    // Must stay declared before the runtime: members are initialised in declaration order, and the
    // runtime's settings take this folder's path.
    Testing::TempDirectory folder;
    Testing::TestRuntime runtime;
};

TEST_F(GameStringsTest, AFileGivesEveryWordAndTheLevelNamesItTranslates) {
    Write(R"({"levelComplete": "レベルクリア", "levelNumber": "レベル {number}", "paused": "一時停止",
              "resume": "再開", "sound": "サウンド", "vibration": "振動", "levelNames": {"Bed": "ベッド"}})");
    const GameStrings strings = Load();
    EXPECT_EQ(strings.levelComplete, "レベルクリア");
    EXPECT_EQ(strings.LevelNumber(12), "レベル 12");
    EXPECT_EQ(strings.paused, "一時停止");
    EXPECT_EQ(strings.resume, "再開");
    EXPECT_EQ(strings.sound, "サウンド");
    EXPECT_EQ(strings.vibration, "振動");
    EXPECT_EQ(strings.LevelName("Bed"), "ベッド");
    EXPECT_EQ(strings.LevelName("Attic"), "Attic") << "a name without translation shows as the data gives it";
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error), 0);
}

TEST_F(GameStringsTest, AWordTheFileLacksOrGetsWrongStaysEnglishAndIsLogged) {
    // Covers three kinds of bad entry: "levelNumber", "sound" and "vibration" are absent, "paused"
    // and the name for "Bed" are numbers, and "resume" is an empty string.
    Write(R"({"levelComplete": "レベルクリア", "paused": 7, "resume": "", "levelNames": {"Bed": 3}})");
    const GameStrings strings = Load();
    EXPECT_EQ(strings.levelComplete, "レベルクリア");
    EXPECT_EQ(strings.LevelNumber(3), "Level 3");
    EXPECT_EQ(strings.paused, "PAUSED");
    EXPECT_EQ(strings.resume, "Resume");
    EXPECT_EQ(strings.LevelName("Bed"), "Bed");
    for (const char* key : {"levelNumber", "paused", "resume", "sound", "vibration"}) {
        EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, std::string("\"") + key + "\""), 1) << key;
    }
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "\"Bed\""), 1);
}

TEST_F(GameStringsTest, AMissingOrBrokenFileLeavesEnglishAndSaysWhichFile) {
    // Loaded before the first Write, so there is no ja.json yet.
    GameStrings strings = Load();
    EXPECT_EQ(strings.levelComplete, "LEVEL COMPLETE");
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "Strings/ja.json is missing"), 1);

    // The text is cut off inside the string, so not even the start of "levelComplete" is used.
    Write(R"({"levelComplete": "レベル)");
    // This one parses, but its top level is an array, which is reported with a message of its own.
    Write(R"(["not", "an", "object"])", "zh.json");
    for (const SystemLanguage language : {SystemLanguage::Japanese, SystemLanguage::ChineseSimplified}) {
        strings = Load(language);
        EXPECT_EQ(strings.levelComplete, "LEVEL COMPLETE") << GameStrings::FileFor(language);
        EXPECT_EQ(strings.LevelNumber(1), "Level 1") << GameStrings::FileFor(language);
    }
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "Strings/ja.json is not valid JSON"), 1);
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error, "Strings/zh.json is not a JSON object"), 1);
}

TEST(ShippedGameStrings, EveryLanguageFileHasEveryWordAndNamesEveryShippedLevel) {
    Engine::RuntimeSettings settings;
    settings.resourceDirectory = std::string(MOSQUITO_ASSETS_DIR) + "/Resources";
    Testing::TestRuntime runtime(settings);
    const auto levels = LevelDataLoader::LoadAll(runtime->Resources(), "Levels/levels.json");
    ASSERT_TRUE(levels) << levels.ErrorMessage();
    // With an empty list the loop over level names would pass without checking anything.
    ASSERT_FALSE(levels->levels.empty());
    for (const SystemLanguage language :
         {SystemLanguage::English, SystemLanguage::Japanese, SystemLanguage::ChineseSimplified}) {
        const std::string file = GameStrings::FileFor(language);
        const GameStrings strings = GameStrings::Load(runtime->Resources(), runtime->Log(), language);
        EXPECT_EQ(strings.LevelNumber(12).find("{number}"), std::string::npos) << file;
        // A text that lacks the placeholder would pass the check above, so the number itself must
        // appear too.
        EXPECT_NE(strings.LevelNumber(12).find("12"), std::string::npos) << file;
        // English words equal the built-in fallbacks, so the inequality checks below would fail
        // for a correct file.
        if (language == SystemLanguage::English) {
            continue;
        }
        EXPECT_NE(strings.levelComplete, "LEVEL COMPLETE") << file;
        // A level added to the list needs its name in every language's file.
        for (const LevelData& level : levels->levels) {
            // LevelName returns its argument when it finds no translation, so an equal result
            // counts as a missing name. A translation spelled exactly like the data's name would
            // fail here as well.
            EXPECT_NE(strings.LevelName(level.name), level.name) << file << " has no name for " << level.name;
        }
    }
    // Missing or wrong words are logged as errors, so this covers the words not compared above,
    // including those of the English file, where a fallback would read the same.
    EXPECT_EQ(runtime.CountLines(Engine::LogType::Error), 0);
}

} // namespace
