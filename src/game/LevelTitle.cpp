#include "game/LevelTitle.h"

#include "game/Level.h"
#include "game/Main.h"
#include "platform/ui/Text.h"

#include <limits>

void LevelTitle::Update() {
    const Main* game = main.Get();
    if (!game) {
        return;
    }
    // The number is taken when a level appears: the index moves on after the banner, while the
    // finished level is still the current one.
    Level* current = game->CurrentLevel();
    if (current == shown.Get() && shownOnce) {
        return;
    }
    shown = current;
    shownOnce = true;
    const int index = game->LevelIndex();
    const bool playing = current != nullptr;
    if (Engine::Text* number = numberText.Get()) {
        const int levelNumber = index < std::numeric_limits<int>::max() ? index + 1 : index;
        number->SetText(playing ? strings.LevelNumber(levelNumber) : std::string());
    }
    if (Engine::Text* name = nameText.Get()) {
        name->SetText(playing && !current->levelName.empty() ? strings.LevelName(current->levelName)
                                                               : std::string());
    }
}
