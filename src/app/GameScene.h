#pragma once

#include "platform/core/Ref.h"

#include <string>

namespace Engine {
class Runtime;
}
class Main;
namespace Quelt::HyperCasual {
class AdService;
class SystemService;
} // namespace Quelt::HyperCasual

namespace App {

struct GameSceneSettings {
    /// Game seconds after which a stand-in level completes itself.
    float levelSeconds = 10.f;
    /// How many stand-in level templates the list holds.
    int standInLevels = 3;
    /// Draw the tap cursor overlay (a hand that follows the pointer) over the game.
    bool tapCursor = false;
};

/// The pieces of the game scene the host watches.
struct GameScene {
    Engine::Ref<Main> main;
    Engine::Ref<Quelt::HyperCasual::SystemService> systemService;
    Engine::Ref<Quelt::HyperCasual::AdService> adService;
};

/// Registers the templates the game instantiates by path (the test kits, the no-connection window,
/// the FPS view) and the game's ad key provider. Once per runtime, before BuildGameScene.
void RegisterGameTemplates(Engine::Runtime& runtime);

/// Builds the game scene in the runtime: Main with its level list, the service hub with its
/// resolution settings (three render profiles: shadow maps 1024, 2048, 4096), the ad service, the
/// sound manager, the hidden command, the service canvas with the level buttons and the emergency
/// button, the CPI test kit from its template and the level UI with its banner. The scene is built
/// inactive and activated at the end, so every component's Awake sees its settings; Main starts the
/// hub at its Start in the first frame.
GameScene BuildGameScene(Engine::Runtime& runtime, const GameSceneSettings& settings);

} // namespace App
