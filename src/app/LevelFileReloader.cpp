/*
 * Polls F5 every frame and swaps the current level's template for one built from its file as it
 * now is on disk. ReloadCurrentLevel loads and checks the file before it touches Main's list, so a
 * refusal leaves the running level alone. Show reports either outcome and sets the time at which
 * Update hides the panel again.
 */
#include "app/LevelFileReloader.h"

#include "game/Main.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace App {

void LevelFileReloader::Update() {
    if (Engine::Input::Of(Runtime()).GetKeyDown(kKeyF5)) {
        ReloadCurrentLevel();
    }
    if (Engine::SceneObject* panel = Panel();
        panel && panel->ActiveSelf() && Runtime().Time().RealtimeSinceStartup() >= messageUntil) {
        panel->SetActive(false);
    }
}

bool LevelFileReloader::ReloadCurrentLevel() {
    Main* game = main.Get();
    // `files` and the level list are read with the same index, so their sizes must match.
    if (!game || !folder || game->levelList.empty() || files.size() != game->levelList.size() ||
        game->PassLevelNumber() < 1) {
        Show("F5: there is no level file to reload", Engine::Color::Red());
        Runtime().Log().Warning("Level reload: there is no current level read from a file");
        return false;
    }
    // The pass number counts from 1 and wraps round the list: with 3 levels, number 5 gives entry
    // 1, the second level.
    const auto entry = static_cast<std::size_t>((game->PassLevelNumber() - 1) %
                                                static_cast<long long>(game->levelList.size()));
    const std::string& file = files[entry];
    auto data = folder->Load(file);
    if (!data) {
        Show("Not reloaded, the old level stays:\n" + data.ErrorMessage(), Engine::Color::Red());
        Runtime().Log().Error("Level reload refused, the old level stays: " + data.ErrorMessage());
        return false;
    }
    // The old template is kept before its slot is overwritten, and the slot is filled before
    // LevelReset restarts the level.
    retired.push_back(std::move(game->levelList[entry]));
    game->levelList[entry] = LevelRecipe::Make(std::move(*data), recipe);
    game->LevelReset();
    Show("Reloaded " + folder->Shown(file), Engine::Color::White());
    Runtime().Log().Info("Level reload: " + folder->Shown(file) + " read again; the level restarts");
    return true;
}

void LevelFileReloader::Show(std::string text, Engine::Color color) {
    if (!message) {
        return;
    }
    message->SetText(std::move(text));
    message->SetColor(color);
    message->SceneObject().SetActive(true);
    Panel()->SetActive(true);
    messageUntil = Runtime().Time().RealtimeSinceStartup() + kMessageSeconds;
}

Engine::SceneObject* LevelFileReloader::Panel() const {
    if (!message) {
        return nullptr;
    }
    return panel ? &panel->SceneObject() : &message->SceneObject();
}

} // namespace App
