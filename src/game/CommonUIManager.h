#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "util/FlagWatcher.h"

namespace Engine {
class Button;
}

namespace Quelt::HyperCasual {
class LevelComplete;
}

/// The game's screen overlay: owns the level-complete banner and the retry button, whose clicks
/// become a signal that is true for exactly one physics step per click.
class CommonUIManager : public Engine::Behaviour {
public:
    Engine::Ref<Quelt::HyperCasual::LevelComplete> levelComplete;
    Engine::Ref<Engine::Button> _retryButton;

    Quelt::HyperCasual::LevelComplete* LevelComplete() const;
    bool IsClickedRetryButton() const { return _retryFlagWatcher.IsFlagged(); }
    void Initialize() {}

    void Awake() override;
    void FixedUpdate() override;

private:
    bool _isClickedRetryButton = false;
    Utilities::FlagWatcher _retryFlagWatcher{false, true};
};
