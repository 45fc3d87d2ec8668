#include "game/Main.h"

#include "ads/CpiTestKit.h"
#include "game/CommonUIManager.h"
#include "game/Level.h"
#include "game/LevelComplete.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SettingsStore.h"
#include "service/SystemService.h"

#include <fmt/format.h>

#include <limits>
#include <stdexcept>
#include <string>

void Main::Start() {
    Quelt::HyperCasual::SystemService* hub = systemService.Get();
    Quelt::HyperCasual::CpiTestKit* kit = cpiTestKit.Get();
    if (!hub || !kit) {
        throw std::runtime_error("Main: the scene must set the system service and the CPI test kit");
    }
    try {
        hub->ManualStart(*kit, std::nullopt, {});
    } catch (const std::exception& e) {
        // Recorded and then rethrown, so a hub that fails to start also keeps the level loop from
        // starting.
        fatalError = e.what();
        throw;
    }
    levelIndex = Runtime().SettingsStore().GetInt(levelIndexKey, 0);
    // LoadLevel casts the index to an unsigned type, where a negative number would become a huge
    // one and pick an unrelated template.
    if (levelIndex < 0) {
        Runtime().Log().Warning("Main: the stored level index " + std::to_string(levelIndex) +
                                " is negative; counting from 0");
        levelIndex = 0;
    }
    StartRoutine(coGameLoop());
}

void Main::LevelComplete() {
    if (Level* current = level.Get()) {
        current->Complete();
    }
}

void Main::LevelFailed() {
    if (Level* current = level.Get()) {
        current->Failed();
    }
}

void Main::LevelReset() {
    if (Level* current = level.Get()) {
        current->Reset();
    }
}

void Main::FixedUpdate() {
    // The button's signal holds for one physics step, whichever of the two components steps first.
    if (const CommonUIManager* ui = commonUIManager.Get(); ui && ui->IsClickedRetryButton()) {
        LevelReset();
    }
}

Level* Main::CurrentLevel() const {
    return level.Get();
}

Engine::Routine Main::coGameLoop() {
    // Endless, but no new pass begins once the application is quitting.
    while (!Runtime().Application().QuitRequested()) {
        // coLevel calls the hub before its own first check, so this test has to come before each
        // pass.
        if (!systemService) {
            Runtime().Log().Error("Main: the system service is gone; the level loop ends");
            co_return;
        }
        try {
            co_await coLevel();
        } catch (const std::exception& e) {
            // A missing level template ends the loop: nothing retries, the game stays without level.
            fatalError = e.what();
            Runtime().Log().Exception(e);
            co_return;
        }
    }
}

Engine::Routine Main::coLevel() {
    // Held as Refs: any of them may be destroyed while this pass waits.
    Engine::Ref<Quelt::HyperCasual::SystemService> hub = systemService;
    Engine::Ref<Quelt::HyperCasual::LevelComplete> banner =
        commonUIManager ? commonUIManager->LevelComplete() : nullptr;

    hub->OnLevelStart(true);
    if (banner) {
        banner->Hide();
    }
    LoadLevel();
    Engine::Ref<Level> played = level;
    passLevelNumber = static_cast<long long>(levelIndex) + 1;
    Runtime().Log().Info(
        fmt::format("Main: level {} ({}) begins", passLevelNumber, played->SceneObject().Name()));
    co_await played->CoLevel();
    if (!played) {
        Runtime().Log().Warning("Main: the level was destroyed before it ended; its entry is played again");
    }
    if (!hub) {
        co_return; // the loop reports it and ends
    }

    const char* outcome = "reset";
    if (played && played->IsCompleted()) {
        outcome = "completed";
        hub->OnLevelEnd(true);
        const int advanced = levelIndex < std::numeric_limits<int>::max() ? levelIndex + 1 : levelIndex;
        // The pass is kept from the moment it is won: a run that ends during the banner or the
        // interstitial after it (a quit, a kill) must not play the level again.
        Runtime().SettingsStore().SetInt(levelIndexKey, advanced);
        (void)Runtime().SettingsStore().Save(); // a failed save is logged by the store and kept pending
        if (banner) {
            banner->Show();
        }
        co_await Engine::WaitForSeconds{nextLevelDelay};
        levelIndex = advanced;
    } else if (played && played->IsFailed()) {
        outcome = "failed";
        hub->OnLevelFail(true);
    }
    Runtime().SettingsStore().SetInt(levelIndexKey, levelIndex);
    if (!hub) {
        co_return;
    }
    co_await hub->CoTryShowInterstitial(60.f, std::nullopt);
    ++passesFinished;
    if (onPassFinished && played) {
        onPassFinished(outcome, *played);
    }
}

void Main::LoadLevel() {
    if (Level* current = level.Get()) {
        // Deactivated first, so that the outgoing level is already inactive when the children are
        // searched below.
        current->SceneObject().SetActive(false);
        Engine::Destroy(current->SceneObject());
        level.Reset();
    }
    if (Level* placed = SceneObject().GetComponentInChildren<Level>(false)) {
        Runtime().Log().Warning("Mainの子に置いてあるレベルを使います。");
        level = placed;
        placed->Initialize();
        return;
    }
    if (levelList.empty()) {
        throw std::runtime_error("レベルがないよ!");
    }
    const std::size_t count = levelList.size();
    // With 3 templates, index 7 gives 7 mod 3 = 1, the second entry. The empty check above also
    // prevents a division by zero here.
    const Engine::ObjectTemplate& recipe = levelList[static_cast<std::size_t>(levelIndex) % count];
    if (!recipe) {
        throw std::runtime_error("レベルがないよ!");
    }
    Engine::SceneObject& made = Runtime().Instantiate(recipe, &SceneObject(), false);
    Level* created = made.GetComponent<Level>();
    if (!created) {
        throw std::runtime_error("レベルがないよ! (the template " + recipe.Name() + " has no Level)");
    }
    // Set before Initialize, so that CurrentLevel already returns the new level while it
    // initializes.
    level = created;
    created->Initialize();
}
