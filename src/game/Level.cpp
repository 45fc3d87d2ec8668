/*
 * The wait polls the end flags once per frame; Initialize silently skips a player that lacks
 * LevelPlayer.
 */
#include "game/Level.h"

#include "game/LevelPlayer.h"

Engine::Routine Level::CoLevel() {
    while (!isFailed && !isCompleted && !isReset) {
        co_await Engine::NextFrame{};
    }
}

void Level::Initialize() {
    if (auto* player = dynamic_cast<LevelPlayer*>(_player.Get())) {
        player->ColorReset();
    }
}
