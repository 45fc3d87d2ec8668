#pragma once

// The tween engine's record of one tween. Internal to the tween library: game code uses the Tween and
// Sequence handles and the Tweening factories.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenSetter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Engine {
namespace Detail {

/// A sequence times other tweens; a leaf sets one value through its setter.
enum class TweenKind : std::uint8_t { Sequence, Leaf };

/// A tween placed on a sequence's timeline.
struct SequenceItem {
    std::uint32_t slot;
    std::uint32_t generation;
    double start; // seconds into one loop of the sequence
};

struct SequenceCallback {
    double at;
    std::function<void()> callback;
};

struct TweenRecord {
    // Identity in the pool.
    std::uint32_t slot = 0;
    std::uint32_t generation = 1;
    bool used = false;

    TweenKind kind = TweenKind::Leaf;
    // Timing. Durations are seconds of game time; position counts after the delay, across loops.
    double duration = 0.0;
    double delay = 0.0;
    double delayElapsed = 0.0;
    double position = 0.0; // a sequence uses −1 for "not entered yet"
    int loops = 1;         // −1: forever
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    int completedLoops = 0;
    double createdAt = 0.0; // game time when made; its first step counts from there
    bool started = false;   // start values captured
    bool stepped = false;   // has had its first step
    bool paused = false;
    bool killed = false;    // over: inert, released at the next compaction
    bool completed = false; // reached its end (then killed)
    bool nested = false;    // placed in a sequence, which drives it
    bool guarded = false;   // has a scene target whose loss ends the tween
    bool owned = false;     // belongs to a scene object whose destruction ends the tween

    std::function<void()> onComplete;
    std::function<void()> onUpdate;
    std::function<void()> onStepComplete;

    // `guard` is the scene object or component whose destruction ends the tween; `owner` the scene
    // object it belongs to (Tween::SetOwner).
    Ref<Object> guard;
    Ref<Engine::SceneObject> owner;
    /// What a leaf changes (none for a sequence).
    std::unique_ptr<TweenSetter> setter;

    // Sequence timeline.
    std::vector<SequenceItem> items;
    std::vector<SequenceCallback> callbacks;
    double lastAppendStart = 0.0;
};

} // namespace Detail
} // namespace Engine
