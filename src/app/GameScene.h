#pragma once

#include "platform/core/Ref.h"

#include <optional>
#include <string>

namespace Engine {
class Camera;
class Runtime;
class VirtualJoystick;
} // namespace Engine
class LevelTitle;
class Main;
class PausePanel;
class SwipeHintDriver;
namespace Quelt {
class NoConnectionWindow;
}
namespace Quelt::HyperCasual {
class AdService;
class SystemService;
} // namespace Quelt::HyperCasual

namespace App {

class LevelFileReloader;

struct GameSceneSettings {
    /// Game seconds after which a stand-in level completes itself.
    float levelSeconds = 10.f;
    /// How many stand-in level templates the list holds.
    int standInLevels = 3;
    /// Draw the tap cursor overlay (a hand that follows the pointer) over the game.
    bool tapCursor = false;
    /// Play the stand-in timer levels instead of the level files (long service-layer simulations).
    bool useStandInLevels = false;
    /// The list of level files in the resource folder.
    std::string levelListFile = "Levels/levels.json";
    /// The autopilot steers the mosquito of every real level.
    bool autopilot = false;
    /// Game seconds the autopilot is given per level before the level fails.
    float levelTimeLimit = 60.f;
    /// Seconds the device may be offline before the no-connection window holds the game at the next
    /// interstitial opportunity; none: the game does not ask for the window. 30 s lets a short drop
    /// (a lift, a tunnel, a switch of networks) pass unseen over two or three levels, and still stops
    /// a device that has lost its network well before it plays on for long without ads.
    std::optional<int> noConnectionToleranceSeconds = 30;
    /// A folder of level files (its levels.json) to play instead of the shipped ones; empty: the
    /// resource folder's `levelListFile`.
    std::string levelsDirectory = {};
    /// Play only the level of this name (or file name, with or without ".json") on every pass; empty:
    /// every level of the list in order. A name that no level has is a configuration error.
    std::string onlyLevel = {};
};

/// The pieces of the game scene the host watches.
struct GameScene {
    Engine::Ref<Main> main;
    Engine::Ref<Quelt::HyperCasual::SystemService> systemService;
    Engine::Ref<Quelt::HyperCasual::AdService> adService;
    /// The on-screen stick of the level UI that every level's mosquito reads.
    Engine::Ref<Engine::VirtualJoystick> joystick;
    /// The scene's camera, moved by its CameraBrain from the levels' virtual cameras.
    Engine::Ref<Engine::Camera> camera;
    /// Level files that were refused (each message names the file and the field); the good levels play.
    int levelDataErrors = 0;
    /// The window the hub shows while the device has been offline too long; empty when not asked for.
    Engine::Ref<Quelt::NoConnectionWindow> noConnectionWindow;
    /// Shows the swipe hint over the joystick until the player first steers.
    Engine::Ref<SwipeHintDriver> swipeHint;
    /// The pause button and panel of the level UI; pauses when the window loses focus.
    Engine::Ref<PausePanel> pausePanel;
    /// The level's number and name at the top of the level UI.
    Engine::Ref<LevelTitle> levelTitle;
    /// F5's reload of the current level's file; empty with the stand-in levels.
    Engine::Ref<LevelFileReloader> levelReloader;
};

/// Registers the templates the game instantiates by path (the test kits, the no-connection window,
/// the FPS view) and the game's ad key provider. Once per runtime, before BuildGameScene.
void RegisterGameTemplates(Engine::Runtime& runtime);

/// Builds the game scene in the runtime: Main with its level list, the service hub with its
/// resolution settings (three render profiles: shadow maps 1024, 2048, 4096), the ad service, the
/// sound manager, the hidden command, the service canvas with the level buttons and the emergency
/// button, the CPI test kit from its template, the level UI with its banner, the level's title, the
/// joystick, the swipe hint and the pause (its words from the strings file of the runtime's system
/// language), and the camera with its brain; then asks the hub for the no-connection window when the
/// settings give a tolerance. The level list holds the levels of the level files (a file that is refused
/// is logged as a level-data error and left out; with none left the level loop stops with its
/// configuration error), or the stand-ins when asked. The levels come from the settings' folder, and a
/// LevelFileReloader reads the current one again on F5. The scene is built
/// inactive and activated at the end, so every component's Awake sees its settings; Main starts the
/// hub at its Start in the first frame.
GameScene BuildGameScene(Engine::Runtime& runtime, const GameSceneSettings& settings);

} // namespace App
