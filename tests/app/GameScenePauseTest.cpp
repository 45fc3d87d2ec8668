// The pause of the game scene: the window losing focus, or the level UI's pause button, stops the game
// clock and the hub's play clocks and shows the pause panel; resuming goes on with the level where it
// was. The panel's switches store the sound and vibration settings. The level UI's words (the level's
// number and name, the banner's words) follow the system's language.

#include "app/GameScene.h"
#include "game/CommonUIManager.h"
#include "game/Level.h"
#include "game/LevelComplete.h"
#include "game/LevelTitle.h"
#include "game/Main.h"
#include "game/PausePanel.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SettingsStore.h"
#include "platform/input/Input.h"
#include "platform/math/Math.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "service/SystemService.h"
#include "sound/SoundManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/TestRuntime.h"

namespace {

// Settings every test here starts from. The language is stated even for the tests that don't look
// at words, so the texts they run with never depend on a default set elsewhere.
Engine::RuntimeSettings Settings(Engine::SystemLanguage language = Engine::SystemLanguage::English) {
    Engine::RuntimeSettings settings;
    settings.resourceDirectory = MOSQUITO_ASSETS_DIR "/Resources";
    settings.systemLanguage = language;
    return settings;
}

class GameScenePause : public ::testing::Test {
protected:
    // Has to run first in each test: until then `runtime` and `pause` are null and `scene` is
    // empty. The language is a parameter because it goes into the runtime's settings, which are
    // handed over before the scene is built.
    void Build(Engine::SystemLanguage language = Engine::SystemLanguage::English) {
        runtime = std::make_unique<Testing::TestRuntime>(Settings(language));
        App::RegisterGameTemplates(runtime->Runtime());
        scene = App::BuildGameScene(runtime->Runtime(), {.autopilot = true});
        ASSERT_NE(scene.pausePanel, nullptr);
        pause = scene.pausePanel.Get();
        runtime->StepFrames(60); // the level is under way, the autopilot flying
        ASSERT_NE(scene.main->CurrentLevel(), nullptr);
    }

    // Follows `CurrentLevel()` without a null check, so call it only while a level exists; Build
    // asserts that for the start of a test. The position is returned by value, so a stored result
    // stays put while the mosquito flies on.
    Engine::Vector3 Mosquito() {
        const Level* level = scene.main->CurrentLevel();
        return level->_player->SceneObject().Transform().Position();
    }

    Engine::Runtime& Rt() { return runtime->Runtime(); }
    // Asks for the state in the hierarchy, so a panel below an inactive parent counts as hidden
    // too.
    bool PanelShown() { return pause->panel && pause->panel->ActiveInHierarchy(); }
    bool PauseButtonShown() { return pause->pauseButton->SceneObject().ActiveInHierarchy(); }

    // Declared before `scene` and `pause`, hence destroyed after them: whatever `scene` refers to
    // in the runtime still exists while `scene` is torn down.
    std::unique_ptr<Testing::TestRuntime> runtime;
    App::GameScene scene;
    // Borrowed from `scene.pausePanel`, not owned; set by Build.
    PausePanel* pause = nullptr;
};

TEST_F(GameScenePause, LosingTheWindowsFocusPausesTheLevelAndItsReturnGoesOnWhereItWas) {
    Build();
    EXPECT_FALSE(pause->IsPaused());
    EXPECT_FALSE(PanelShown()) << "the panel shows while the game runs";
    EXPECT_TRUE(PauseButtonShown());
    Engine::Input& input = Engine::Input::Of(runtime->Runtime());
    input.SetFocus(false);
    runtime->Step();
    ASSERT_TRUE(pause->IsPaused()) << "a focus loss does not pause";
    EXPECT_EQ(pause->PauseReason(), PausePanel::Reason::Focus);
    EXPECT_TRUE(PanelShown());
    EXPECT_FALSE(PauseButtonShown());
    EXPECT_EQ(Rt().Time().TimeScale(), 0.f);
    EXPECT_TRUE(scene.systemService->Paused());

    // The reference values are read after the frame that paused the game, so game time that passed
    // before the pause took hold cannot count as a difference.
    const Engine::Vector3 held = Mosquito();
    const double gameTime = Rt().Time().TimeSinceStart();
    const float levelTime = scene.systemService->LevelTime();
    const double playTime = scene.systemService->GetSaveData().totalPlayTime;
    // Exact comparison is meant, even for floats: with a time scale of 0 nothing may advance, so
    // 300 frames must leave each value bit for bit as it was.
    runtime->StepFrames(300);
    EXPECT_EQ(Mosquito().x, held.x);
    EXPECT_EQ(Mosquito().y, held.y);
    EXPECT_EQ(Mosquito().z, held.z);
    EXPECT_EQ(Rt().Time().TimeSinceStart(), gameTime) << "the game clock runs while paused";
    EXPECT_EQ(scene.systemService->LevelTime(), levelTime) << "the level clock counts paused time";
    EXPECT_EQ(scene.systemService->GetSaveData().totalPlayTime, playTime) << "paused time counts as play";
    EXPECT_EQ(scene.main->PassesFinished(), 0);

    input.SetFocus(true);
    runtime->Step();
    EXPECT_FALSE(pause->IsPaused()) << "the focus came back and the game stays paused";
    EXPECT_FALSE(PanelShown());
    EXPECT_TRUE(PauseButtonShown());
    EXPECT_EQ(Rt().Time().TimeScale(), 1.f);
    EXPECT_FALSE(scene.systemService->Paused());
    runtime->StepFrames(30);
    EXPECT_NE(Engine::Math::Distance(Mosquito(), held), 0.f) << "the level does not go on after the pause";
    EXPECT_GT(scene.systemService->LevelTime(), levelTime);
    // The same level plays on to its end.
    for (int i = 0; i < 60 * 60 && scene.main->PassesFinished() == 0; ++i) {
        // The loop stops at the first finished pass or after 3600 frames, so a level that never
        // ends fails the checks below instead of hanging the test. The index going from 0 to 1
        // tells a completed level from one that was merely replayed.
        runtime->Step();
    }
    EXPECT_EQ(scene.main->PassesFinished(), 1);
    EXPECT_EQ(scene.main->LevelIndex(), 1) << "the paused level was not completed";
}

TEST_F(GameScenePause, ThePauseButtonPausesUntilResumeAndKeepsTheGamesOwnTimeScale) {
    Build();
    // A scale other than 1 shows that resuming restores the earlier value: 0.5 before the pause, 0
    // during it, 0.5 again after. Resetting to 1 would pass in the focus test but fail here.
    Rt().Time().SetTimeScale(0.5f); // a slow-motion moment of the game's own
    ASSERT_TRUE(pause->pauseButton->Click());
    runtime->Step();
    ASSERT_TRUE(pause->IsPaused());
    EXPECT_EQ(pause->PauseReason(), PausePanel::Reason::Button);
    EXPECT_EQ(Rt().Time().TimeScale(), 0.f);
    // A focus loss and return while the player's pause shows do not end it.
    Engine::Input& input = Engine::Input::Of(runtime->Runtime());
    input.SetFocus(false);
    // Frames run between the loss and the return, so the panel gets to see both states; setting
    // the focus back at once could go unnoticed and prove nothing.
    runtime->StepFrames(3);
    input.SetFocus(true);
    runtime->StepFrames(3);
    EXPECT_TRUE(pause->IsPaused()) << "the focus ended a pause the player asked for";
    EXPECT_TRUE(PanelShown());

    ASSERT_TRUE(pause->resumeButton->Click());
    runtime->Step();
    EXPECT_FALSE(pause->IsPaused());
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(Rt().Time().TimeScale(), 0.5f) << "resuming lost the game's time scale";
}

TEST_F(GameScenePause, ThePanelsSwitchesStoreTheSoundAndVibrationSettings) {
    Build();
    Quelt::HyperCasual::SystemService& hub = *scene.systemService;
    Quelt::SoundManager& sound = *hub.SoundManager();
    ASSERT_TRUE(pause->pauseButton->Click());
    // More than one frame, because the volume fades instead of jumping; the same wait follows each
    // resume below.
    runtime->StepFrames(30);
    EXPECT_EQ(sound.MasterVolume(), sound.SilenceThresholdDb()) << "the sound goes on while paused";
    EXPECT_EQ(pause->soundIcon->Sprite(), pause->soundOnSprite);
    EXPECT_EQ(pause->vibrationIcon->Sprite(), pause->vibrationOnSprite);

    ASSERT_TRUE(pause->soundButton->Click());
    ASSERT_TRUE(pause->vibrationButton->Click());
    // No frame is stepped after the two clicks: hub, icons and stored data must all have changed
    // by the time Click returns.
    EXPECT_FALSE(hub.SoundEnabled());
    EXPECT_FALSE(hub.VibrationEnabled());
    EXPECT_EQ(pause->soundIcon->Sprite(), pause->soundOffSprite);
    EXPECT_EQ(pause->vibrationIcon->Sprite(), pause->vibrationOffSprite);
    // Read straight from the settings store and not through the hub, which shows that the switches
    // were written out and not just kept in memory. The searches below expect no space after the
    // colon in the stored text.
    const std::string stored =
        Rt().SettingsStore().GetString(Quelt::HyperCasual::SystemService::saveDataStoreKey, "");
    EXPECT_NE(stored.find("\"soundEnabled\":false"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"vibrationEnabled\":false"), std::string::npos) << stored;

    // Sound off: resuming keeps the game silent. Switched on again, it fades back in.
    ASSERT_TRUE(pause->resumeButton->Click());
    runtime->StepFrames(30);
    EXPECT_EQ(sound.MasterVolume(), sound.SilenceThresholdDb()) << "resuming ignored the sound switch";
    // The sound switch is reached through a second pause, since the panel is hidden while the game
    // runs. Vibration is left off from the first round.
    ASSERT_TRUE(pause->pauseButton->Click());
    runtime->Step();
    ASSERT_TRUE(pause->soundButton->Click());
    ASSERT_TRUE(pause->resumeButton->Click());
    runtime->StepFrames(30);
    // Volumes are in decibels, so 0 is full level, not silence.
    EXPECT_EQ(sound.MasterVolume(), 0.f);
    EXPECT_TRUE(hub.SoundEnabled());
}

// One language and the exact texts expected in it: the first level's number and name, the
// level-complete banner and the pause panel's title.
struct WordsCase {
    const char* name;
    Engine::SystemLanguage language;
    const char* number;
    const char* levelName;
    const char* banner;
    const char* paused;
};

// Takes the parameter through WithParamInterface because GameScenePause already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class GameSceneWords : public GameScenePause, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(GameSceneWords, TheLevelUiSpeaksTheSystemsLanguage) {
    const WordsCase& c = GetParam();
    Build(c.language);
    ASSERT_NE(scene.levelTitle, nullptr);
    EXPECT_EQ(scene.levelTitle->numberText->GetText(), c.number);
    EXPECT_EQ(scene.levelTitle->nameText->GetText(), c.levelName);
    // The banner's label is checked while the first level still plays, so its words must be set
    // before the banner is needed.
    auto* banner = scene.main->commonUIManager->LevelComplete();
    ASSERT_NE(banner, nullptr);
    ASSERT_NE(banner->label, nullptr);
    EXPECT_EQ(banner->label->GetText(), c.banner);
    // The panel's first words are its title.
    const auto* title = pause->panel->GetComponentInChildren<Engine::Text>(true);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), c.paused);
    // Holds for Korean as well: falling back to English must not be logged as an error.
    EXPECT_EQ(runtime->CountLines(Engine::LogType::Error, "GameStrings"), 0);

    // The next level shows its own number and name once it appears.
    const Level* first = scene.main->CurrentLevel();
    // Between levels `CurrentLevel()` may be null, so the loop waits for a level that is both
    // there and different. `first` is only compared, never dereferenced, as its level may be gone
    // by then.
    for (int i = 0; i < 60 * 70 && (scene.main->CurrentLevel() == first || !scene.main->CurrentLevel());
         ++i) {
        runtime->Step();
    }
    ASSERT_EQ(scene.main->LevelIndex(), 1);
    // One more frame lets the title catch up with the level that has just appeared.
    runtime->Step();
    EXPECT_NE(scene.levelTitle->numberText->GetText(), c.number) << "the title kept the first level's number";
    EXPECT_NE(scene.levelTitle->nameText->GetText(), c.levelName) << "the title kept the first level's name";
}

// Korean expects the same texts as English: it stands for a system language the game has no words
// for.
INSTANTIATE_TEST_SUITE_P(
    Languages, GameSceneWords,
    ::testing::Values(
        WordsCase{"English", Engine::SystemLanguage::English, "Level 1", "Bed", "LEVEL COMPLETE", "PAUSED"},
        WordsCase{"Japanese", Engine::SystemLanguage::Japanese, "レベル 1", "ベッド", "レベルクリア！",
                  "一時停止中"},
        WordsCase{"Chinese", Engine::SystemLanguage::ChineseSimplified, "第 1 关", "床", "过关！", "已暂停"},
        WordsCase{"Korean", Engine::SystemLanguage::Korean, "Level 1", "Bed", "LEVEL COMPLETE", "PAUSED"}),
    [](const ::testing::TestParamInfo<WordsCase>& named) { return std::string(named.param.name); });

} // namespace
