#pragma once

#include "platform/tween/Tween.h"

#include <functional>

namespace Engine {

/// A tween made of other tweens on one timeline. Append places a tween after everything so far;
/// Join runs a tween alongside the one appended last (starting with it); Insert places one at a time;
/// intervals and callbacks take their place on the timeline too. The tweens given over belong to the
/// sequence from then on (their own handles stay valid for queries; Kill on one removes it from the
/// timeline). Build a sequence in the frame it is created: once it has started it refuses (and logs)
/// further changes. Loops: Restart plays the timeline again from its start values; Incremental starts
/// each repetition where the previous one ended and applies the same change again; each loop end
/// lands exactly on start + k · change. A sequence's own ease is Linear unless set.
class Sequence : public Tween {
public:
    Sequence() = default;

    Sequence& Append(Tween tween);
    Sequence& Join(Tween tween);
    Sequence& Insert(float atSeconds, Tween tween);
    Sequence& AppendInterval(float seconds);
    /// Runs `callback` when the timeline reaches the current end (in every loop).
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float atSeconds, std::function<void()> callback);

    // The Tween setters, returning the sequence for chaining.
    Sequence& SetEase(Ease ease);
    Sequence& SetLoops(int count, LoopType type = LoopType::Restart);
    Sequence& SetDelay(float seconds);
    Sequence& OnComplete(std::function<void()> callback);
    Sequence& OnUpdate(std::function<void()> callback);
    Sequence& OnStepComplete(std::function<void()> callback);
    Sequence& SetOwner(SceneObject& owner);

private:
    friend class TweenSystem;
    using Tween::Tween;
};

} // namespace Engine
