#pragma once

#include "platform/core/Component.h"
#include "platform/core/ObjectTemplate.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CommonUIManager;
class Level;

namespace Quelt::HyperCasual {
class CpiTestKit;
class SystemService;
} // namespace Quelt::HyperCasual

/// The spine of the game: starts the service hub, restores the stored level index and runs an
/// endless loop of level passes, each an instance of a template from `levelList`.
class Main : public Engine::Behaviour {
public:
    static constexpr const char* levelIndexKey = "levelIndex";

    Engine::Ref<CommonUIManager> commonUIManager;
    /// Level templates in play order; the template played is levelList[levelIndex mod count].
    std::vector<Engine::ObjectTemplate> levelList;
    /// Game seconds after a completed level before the next index is stored.
    float nextLevelDelay = 1.5f;
    Engine::Ref<Quelt::HyperCasual::SystemService> systemService;
    Engine::Ref<Quelt::HyperCasual::CpiTestKit> cpiTestKit;

    void LevelComplete();
    void LevelFailed();
    void LevelReset();

    /// Levels completed so far; never wraps (it stays at the largest int).
    int LevelIndex() const { return levelIndex; }
    Level* CurrentLevel() const;
    /// Level passes finished so far in this run (for the host's progress report).
    int PassesFinished() const { return passesFinished; }
    /// The level the current (or last finished) pass plays, counted as a player counts levels: the
    /// levels completed before the pass, plus one. 0 before the first pass.
    long long PassLevelNumber() const { return passLevelNumber; }
    /// Called after every finished pass with the level's outcome ("completed", "failed", "reset").
    std::function<void(const char* outcome, const Level& level)> onPassFinished;

    /// Why the start or the level loop ended with an error (a configuration error: no render
    /// profile, no level template), or none while all is well. The error was also logged.
    const std::optional<std::string>& FatalError() const { return fatalError; }

    void Start() override;
    /// A click on the level UI's retry button restarts the level being played.
    void FixedUpdate() override;

private:
    Engine::Routine coGameLoop();
    Engine::Routine coLevel();
    void LoadLevel();

    Engine::Ref<Level> level;
    int levelIndex = 0;
    int passesFinished = 0;
    long long passLevelNumber = 0;
    std::optional<std::string> fatalError;
};
