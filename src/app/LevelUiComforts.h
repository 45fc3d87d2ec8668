#pragma once

#include "game/GameStrings.h"

class LevelTitle;
class Main;
class PausePanel;

namespace Engine {
class Resources;
class SceneObject;
} // namespace Engine

namespace Quelt::HyperCasual {
class LevelComplete;
class SystemService;
} // namespace Quelt::HyperCasual

namespace App {

/// The level UI's words and its pause, laid out in the level UI's canvas units (1080 × 2400). The
/// words come from `strings`, in the player's language, and are drawn by the font renderer.

/// The banner's words over its main image (child of it, so that they pop up with the ribbon).
void AddBannerLabel(Quelt::HyperCasual::LevelComplete& banner, const GameStrings& strings);

/// The title at the top of the screen: the level's number and its name.
LevelTitle& AddLevelTitle(Engine::SceneObject& levelUi, Main& main, const GameStrings& strings);

/// The pause button at the top left and the pause panel over the whole level UI. Add it last, so that
/// the panel is drawn over everything else of the level UI and takes every press while it shows.
PausePanel& AddPausePanel(Engine::SceneObject& levelUi, Engine::Resources& resources,
                          Quelt::HyperCasual::SystemService& hub, const GameStrings& strings);

} // namespace App
