// F5 in the game scene: the current level's file is read again from the designer's folder and the level
// restarts with it; a file that fails the check keeps the old level and says why on screen and in the log.

#include "app/LevelFileReloader.h"

#include "app/GameScene.h"
#include "game/Level.h"
#include "game/Main.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The shipped assets are read from here and never written; the tests edit a copy of the levels.
constexpr const char* kAssets = MOSQUITO_ASSETS_DIR;

// The window host writes SDL's key codes into the input; the reload listens for SDL's F5.
static_assert(App::LevelFileReloader::kKeyF5 == SDLK_F5);

class LevelFileReloaderTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own copy of the level files, so it can overwrite them freely.
        fs::copy(std::string(kAssets) + "/Resources/Levels", folder.Path(), fs::copy_options::recursive);
        Engine::RuntimeSettings settings;
        // Resources still come from the shipped assets; the scene settings below redirect just the
        // levels to the copy.
        settings.resourceDirectory = std::string(kAssets) + "/Resources";
        runtime = std::make_unique<Testing::TestRuntime>(settings);
        App::RegisterGameTemplates(runtime->Runtime());
        App::GameSceneSettings scene;
        scene.levelsDirectory = folder.String();
        game = App::BuildGameScene(runtime->Runtime(), scene);
        // A few frames let the scene start its first level, which the assertions then require. The
        // helpers below dereference levelReloader without checking it again.
        runtime->StepFrames(5);
        ASSERT_NE(game.main->CurrentLevel(), nullptr);
        ASSERT_TRUE(game.levelReloader);
    }

    // Parsing throws on malformed text, so a test has to call this before it writes a broken file.
    Json FirstLevel() const {
        std::ifstream in(folder.Path() / "01-bed.json");
        return Json::parse(in);
    }
    // The temporary stream truncates the file and closes at the end of the statement, so the new
    // text is complete before F5 is pressed.
    void WriteFirstLevel(const std::string& text) { std::ofstream(folder.Path() / "01-bed.json") << text; }

    void PressF5() {
        // The key is down for exactly one step and released before the next, which makes it a
        // single press. The five frames after it give the restart and the message time to take
        // effect.
        Engine::Input::Of(runtime->Runtime()).SetKey(App::LevelFileReloader::kKeyF5, true);
        runtime->Step();
        Engine::Input::Of(runtime->Runtime()).SetKey(App::LevelFileReloader::kKeyF5, false);
        runtime->StepFrames(5);
    }

    const Engine::Text& Message() const { return *game.levelReloader->message; }
    bool Shown() const { return game.levelReloader->panel->SceneObject().ActiveInHierarchy(); }

    Testing::TempDirectory folder;
    // Members are destroyed in reverse order: the scene handles go first, then the runtime, and
    // the level folder last.
    std::unique_ptr<Testing::TestRuntime> runtime;
    App::GameScene game;
};

TEST_F(LevelFileReloaderTest, F5RestartsTheLevelFromItsChangedFile) {
    // A Ref turns false once its object is destroyed, which the check after the reload uses. A raw
    // pointer could not show that.
    Engine::Ref<Level> before = game.main->CurrentLevel();
    EXPECT_EQ(before->SceneObject().Name(), "Bed");
    Json level = FirstLevel();
    level["name"] = "Bed, moved";
    level["mosquito"]["position"][1] = 1.25;
    WriteFirstLevel(level.dump(2));

    PressF5();
    Level* after = game.main->CurrentLevel();
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(before) << "the old instance was destroyed";
    EXPECT_EQ(after->SceneObject().Name(), "Bed, moved");
    EXPECT_EQ(game.main->LevelIndex(), 0) << "a restart is no progress";
    EXPECT_EQ(runtime->CountLines(Engine::LogType::Log, "01-bed.json read again; the level restarts"), 1);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Message().GetText(), "Reloaded " + folder.String() + "/01-bed.json");

    // The message goes after a while; the next pass of the entry plays the reloaded file too.
    runtime->StepSeconds(App::LevelFileReloader::kMessageSeconds + 0.5);
    EXPECT_FALSE(Shown());
    // Starting the level over shows that the new data was kept for later passes and not just used
    // for the one restart.
    game.main->LevelReset();
    runtime->StepFrames(3);
    EXPECT_EQ(game.main->CurrentLevel()->SceneObject().Name(), "Bed, moved");
}

TEST_F(LevelFileReloaderTest, AFileThatFailsTheCheckKeepsTheOldLevelAndSaysWhy) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // Prepared before the loop, while the file still parses. The result is valid JSON with a body
    // part name that the level check rejects.
    Json unknownPart = FirstLevel();
    unknownPart["biteSpot"]["part"] = "lefthand";
    const Case cases[] = {
        {"syntax", "{\n  \"name\" \"Bed\"\n}", "/01-bed.json:2:14: not valid JSON: "},
        {"field", unknownPart.dump(2), "/01-bed.json: biteSpot.part: no body part named 'lefthand'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Ref<Level> before = game.main->CurrentLevel();
        WriteFirstLevel(c.text);
        PressF5();
        // This has to stop the test on failure, because the lines below dereference the level.
        ASSERT_TRUE(before) << "the old level plays on";
        EXPECT_EQ(game.main->CurrentLevel(), before.Get());
        EXPECT_FALSE(before->IsReset());
        EXPECT_TRUE(Shown());
        EXPECT_NE(Message().GetText().find(folder.String() + c.expected), std::string::npos)
            << Message().GetText();
        // The text differs per case, so each is logged exactly once. The count after the loop
        // covers both refusals, hence 2.
        EXPECT_EQ(runtime->CountLines(Engine::LogType::Error, folder.String() + c.expected), 1);
    }
    EXPECT_EQ(runtime->CountLines(Engine::LogType::Error, "Level reload refused, the old level stays: "), 2);
}

} // namespace
