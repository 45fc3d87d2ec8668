/*
 * Detects edges in a stream of booleans: Watch moves the current sample into the previous one and
 * compares the two, while Init and SetValue write both alike so that no edge is left.
 */
#include "util/FlagWatcher.h"

namespace Utilities {

FlagWatcher::FlagWatcher(bool initialFlag, bool isOnlyTrue)
    : _prevFlag(initialFlag)
    , _currentFlag(initialFlag)
    , _flagged(false)
    , _isOnlyTrue(isOnlyTrue)
    , _initialFlag(initialFlag) {}

void FlagWatcher::Init() {
    _flagged = false;
    _prevFlag = _initialFlag;
    _currentFlag = _initialFlag;
}

void FlagWatcher::SetValue(bool flag) {
    _prevFlag = flag;
    _currentFlag = flag;
    _flagged = false;
}

void FlagWatcher::Watch(bool newFlag) {
    _prevFlag = _currentFlag;
    _currentFlag = newFlag;
    if (_isOnlyTrue) {
        // Samples false, true, true, false flag only the second here; the other branch also flags
        // the fourth.
        _flagged = !_prevFlag && newFlag;
    } else {
        _flagged = _prevFlag != newFlag;
    }
}

OnceFlagWatcher::OnceFlagWatcher()
    : FlagWatcher(false, true) {}

void OnceFlagWatcher::Watch(bool newFlag) {
    if (_onceFlagged) {
        _prevFlag = false;
        _currentFlag = false;
        _flagged = false;
        return;
    }
    FlagWatcher::Watch(newFlag);
    // Latching after the base call lets the firing sample still report its edge.
    if (_flagged) {
        _onceFlagged = true;
    }
}

TrueFlagWatcher::TrueFlagWatcher()
    : FlagWatcher(false, true) {}

} // namespace Utilities
