#pragma once

#include "game/GameStrings.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class Level;
class Main;

namespace Engine {
class Text;
}

/// The level UI's title: the number of the level being played ("Level 12", counted from the levels
/// completed) and the level's name under it, in the player's language. It follows Main's current level
/// each frame and writes the texts only when a new level appears.
class LevelTitle : public Engine::Behaviour {
public:
    Engine::Ref<Main> main;
    Engine::Ref<Engine::Text> numberText;
    /// Empty while the level has no name.
    Engine::Ref<Engine::Text> nameText;
    GameStrings strings;

    void Update() override;

private:
    Engine::Ref<Level> shown;
    bool shownOnce = false;
};
