#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

#include <string>
#include <vector>

class ManualComponent;

/// The root component of every level template: three end flags, each set once and never cleared
/// (an instance serves one pass of the level loop), and the routine that waits for any of them.
class Level : public Engine::Behaviour {
public:
    bool IsCompleted() const { return isCompleted; }
    bool IsFailed() const { return isFailed; }
    bool IsReset() const { return isReset; }

    void Complete() { isCompleted = true; }
    void Failed() { isFailed = true; }
    void Reset() { isReset = true; }

    /// Ends once any flag is set: at once when one already is, otherwise in the first frame that
    /// finds one set.
    Engine::Routine CoLevel();

    /// Restores the player's colours before play (nothing when the level has no player).
    void Initialize();

    /// The level's player character; a component that implements LevelPlayer.
    Engine::Ref<Engine::Component> _player;
    /// The level's name as players see it ("Bedroom"), from its file; empty for a level made without one.
    std::string levelName;

    /// The level is the owner that drives the ManualComponents of its instance (those in its hierarchy
    /// when it starts, inactive ones included): Initialize, ManualAwake and ManualStart once at its
    /// Start, then ManualUpdate, ManualFixedUpdate and ManualLateUpdate with its own callbacks for
    /// those enabled and active, and ManualOnApplicationQuit at quit.
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnApplicationQuit() override;

private:
    /// Calls `step` on every driven component still there that is enabled and active.
    void Drive(void (ManualComponent::*step)());

    std::vector<Engine::Ref<ManualComponent>> manualComponents;
    bool isCompleted = false;
    bool isFailed = false;
    bool isReset = false;
};
