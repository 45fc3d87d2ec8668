/*
 * Gives the tween handle its behaviour: each call looks the record up anew in the TweenSystem and
 * does nothing, or answers with a neutral value, when the tween is over. The setters, Pause and
 * Play only write fields that the system reads when it next plays the tween, while Kill and
 * Complete act at once through the system.
 */
#include "platform/tween/Tween.h"

#include "platform/tween/TweenRecord.h"
#include "platform/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {

namespace {
Detail::TweenRecord* Lookup(TweenSystem* system, const Tween& tween) {
    return system ? system->Find(tween) : nullptr;
}
} // namespace

Tween& Tween::SetEase(Ease ease) {
    if (auto* r = Lookup(system, *this)) {
        r->ease = ease;
    }
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    if (auto* r = Lookup(system, *this)) {
        // Endless is stored as −1 whatever negative count comes in, and 0 becomes 1.
        r->loops = count < 0 ? -1 : std::max(count, 1);
        r->loopType = type;
    }
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    if (auto* r = Lookup(system, *this)) {
        // NaN, infinite and negative delays become 0.
        r->delay = std::isfinite(seconds) ? std::max(static_cast<double>(seconds), 0.0) : 0.0;
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto* r = Lookup(system, *this)) {
        r->onComplete = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (auto* r = Lookup(system, *this)) {
        r->onUpdate = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnStepComplete(std::function<void()> callback) {
    if (auto* r = Lookup(system, *this)) {
        r->onStepComplete = std::move(callback);
    }
    return *this;
}

Tween& Tween::Pause() {
    if (auto* r = Lookup(system, *this)) {
        r->paused = true;
    }
    return *this;
}

Tween& Tween::SetOwner(SceneObject& owner) {
    if (auto* r = Lookup(system, *this)) {
        r->owner = Ref<SceneObject>(&owner);
        // Kept apart from the reference, since an owner that has gone would otherwise look like
        // one that was never set.
        r->owned = true;
    }
    return *this;
}

Tween& Tween::Play() {
    if (auto* r = Lookup(system, *this)) {
        r->paused = false;
    }
    return *this;
}

void Tween::Kill(bool complete) {
    if (auto* r = Lookup(system, *this)) {
        system->KillRecord(*r, complete);
    }
}

void Tween::Complete() {
    if (auto* r = Lookup(system, *this)) {
        system->CompleteRecord(*r);
    }
}

bool Tween::IsActive() const {
    return Lookup(system, *this) != nullptr;
}

bool Tween::IsPlaying() const {
    const auto* r = Lookup(system, *this);
    // This is also true while the delay is still running.
    return r && !r->paused;
}

float Tween::Duration(bool includeLoops) const {
    const auto* r = Lookup(system, *this);
    if (!r) {
        return 0.f;
    }
    if (!includeLoops) {
        return static_cast<float>(r->duration);
    }
    return r->loops < 0 ? -1.f : static_cast<float>(r->duration * static_cast<double>(std::max(r->loops, 1)));
}

float Tween::Elapsed(bool includeLoops) const {
    const auto* r = Lookup(system, *this);
    if (!r) {
        return 0.f;
    }
    // A sequence that has not been entered yet has position −1, which reads as 0 here.
    const double played = std::max(r->position, 0.0);
    if (includeLoops || r->duration <= 0.0) {
        return static_cast<float>(played);
    }
    // With loops of 2 s, position 5 and 2 finished loops, this gives 1.
    const double within = played - r->duration * static_cast<double>(std::max(r->completedLoops, 0));
    return static_cast<float>(std::clamp(within, 0.0, r->duration));
}

int Tween::CompletedLoops() const {
    const auto* r = Lookup(system, *this);
    return r ? r->completedLoops : 0;
}

} // namespace Engine
