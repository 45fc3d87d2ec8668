/*
 * Holds one decibel level that moves linearly towards the end its audible flag selects and stops
 * exactly on it, so the exact comparison in Fading turns false when a fade is done.
 */
#include "service/SoundSwitch.h"

#include <algorithm>
#include <cmath>

namespace Quelt::HyperCasual {

void SoundSwitch::Start(float audibleLevel, float silenceLevel, bool isAudible) {
    audibleDb = audibleLevel;
    // A threshold above the audible level would make "silence" louder; keep the pair ordered.
    silenceDb = std::min(silenceLevel, audibleLevel);
    audible = isAudible;
    level = Target();
    started = true;
}

void SoundSwitch::SetAudible(bool isAudible) {
    audible = isAudible;
}

void SoundSwitch::Step(float deltaTime) {
    if (!started || !Fading() || !(deltaTime > 0.f)) {
        return;
    }
    const float range = audibleDb - silenceDb;
    // With 0 dB, -80 dB and 0.3 s, a 0.03 s frame moves 8 dB; a fade time of zero crosses the
    // range at once.
    const float step = fadeSeconds > 0.f ? range / fadeSeconds * deltaTime : range;
    const float target = Target();
    level = level < target ? std::min(level + step, target) : std::max(level - step, target);
}

} // namespace Quelt::HyperCasual
