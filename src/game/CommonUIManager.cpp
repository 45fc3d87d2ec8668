#include "game/CommonUIManager.h"

#include "game/LevelComplete.h"
#include "platform/ui/Button.h"

Quelt::HyperCasual::LevelComplete* CommonUIManager::LevelComplete() const {
    return levelComplete.Get();
}

void CommonUIManager::Awake() {
    if (_retryButton) {
        // The button may outlive this component: the listener holds it weakly.
        _retryButton->OnClick().AddListener([self = Engine::Ref<CommonUIManager>(this)] {
            if (self) {
                self->_isClickedRetryButton = true;
            }
        });
    }
}

void CommonUIManager::FixedUpdate() {
    _retryFlagWatcher.Watch(_isClickedRetryButton);
    // The click is consumed once the watcher has seen it. A second click that arrives while the
    // watcher still holds true raises no new edge: it is dropped, and cleared all the same, so the
    // flag can never stay stuck and the next click raises an edge again.
    if (_retryFlagWatcher.IsFlagged() || _retryFlagWatcher.CurrentFlag()) {
        _isClickedRetryButton = false;
    }
}
