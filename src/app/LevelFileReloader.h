#pragma once

#include "app/LevelFolder.h"
#include "game/LevelRecipe.h"
#include "platform/core/Component.h"
#include "platform/core/ObjectTemplate.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Main;
namespace Engine {
class Image;
class SceneObject;
class Text;
} // namespace Engine

namespace App {

/// The level designer's reload: F5 reads the current level's file from disk again, checks it as the
/// game's loading does and, when it passes, replaces the level's entry in Main's list and restarts the
/// level with it. A file that fails the check keeps the old level; its message is shown on screen (in
/// `message`) and logged as an error. Lives in the game scene; owns the folder it reads from.
class LevelFileReloader : public Engine::Behaviour {
public:
    /// SDL's key code of F5: the window host writes SDL key codes into the runtime's input.
    static constexpr std::int32_t kKeyF5 = 0x4000003E;
    /// Real seconds a reload's message stays on screen.
    static constexpr double kMessageSeconds = 8.0;

    Engine::Ref<Main> main;
    /// The file of each entry of main->levelList, in the same order.
    std::vector<std::string> files;
    /// What every level built from a reloaded file is given (the joystick, the autopilot).
    LevelRecipeSettings recipe;
    /// The text of the level UI that shows the outcome of a reload, on `panel` (its backing), which is
    /// shown with it and hidden in between.
    Engine::Ref<Engine::Text> message;
    Engine::Ref<Engine::Image> panel;
    std::unique_ptr<LevelFolder> folder;

    void Update() override;

    /// Reloads the current level's file now. True when the level was replaced and restarted; false
    /// (with the message shown and logged) when the file was refused or there is no current level.
    bool ReloadCurrentLevel();

private:
    void Show(std::string text, Engine::Color color);
    /// What is shown and hidden: the panel, or the message itself without one.
    Engine::SceneObject* Panel() const;

    /// The templates a reload replaced: an instance of one may still be on screen until the restart
    /// destroys it, and it shares the template's materials.
    std::vector<Engine::ObjectTemplate> retired;
    double messageUntil = 0.0;
};

} // namespace App
