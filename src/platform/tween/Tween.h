#pragma once

#include "platform/tween/Ease.h"

#include <cstdint>
#include <functional>

namespace Engine {

class SceneObject;
class TweenSystem;

/// How a tween repeats. Restart jumps back to the start; Yoyo plays back and forth; Incremental
/// starts each repetition where the previous ended and applies the same change again.
enum class LoopType { Restart, Yoyo, Incremental };

/// A handle to a tween owned by a runtime's TweenSystem. Handles are cheap to copy; all copies name
/// the same tween. Once the tween is over (completed, killed, or its target destroyed) the handle is
/// inert: its setters do nothing and its queries answer "not active". A default handle is inert.
/// Tweens run on game time in the frame's tween phase. Elapsed time counts from the game time at
/// which the tween was made: one made in Update moves from the next frame on, one made between frames
/// or in LateUpdate already moves in the next tween phase. A tween's start
/// value is read when it starts, after its delay. Setters return the handle for chaining; set them in
/// the frame the tween is made. A handle must not be used after its runtime is destroyed. Main thread.
class Tween {
public:
    Tween() = default;

    Tween& SetEase(Ease ease);
    /// Plays `count` times in all (−1: forever; 0 and 1: once).
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    /// Seconds of game time before the tween starts.
    Tween& SetDelay(float seconds);
    /// Called once when the tween completes (all loops done, or Complete()); not when killed.
    Tween& OnComplete(std::function<void()> callback);
    /// Called every frame the tween moves, after it has applied its value.
    Tween& OnUpdate(std::function<void()> callback);
    /// Called at the end of each loop (also the last).
    Tween& OnStepComplete(std::function<void()> callback);
    Tween& Pause();
    Tween& Play();
    /// The scene object the tween belongs to (a level, the object whose sequence started it): the
    /// tween ends silently, without callbacks, once that object or one of its parents is being
    /// destroyed (from the moment the destruction is asked for, so it does not run in the frame
    /// before the object goes), whatever the tween changes. For a sequence, its tweens end with it.
    Tween& SetOwner(SceneObject& owner);

    /// Stops the tween where it is; with `complete`, first jumps it to its end (OnComplete runs).
    void Kill(bool complete = false);
    /// Jumps to the end of the last loop, fires OnComplete and ends the tween. Infinite loops end at
    /// the end of the current loop.
    void Complete();

    /// The tween exists: not yet completed, killed or orphaned by a destroyed target.
    bool IsActive() const;
    /// Active and not paused.
    bool IsPlaying() const;
    /// Length of one loop in seconds (with `includeLoops`, of all loops; −1 when infinite). Excludes
    /// the delay.
    float Duration(bool includeLoops = false) const;
    /// Seconds played after the delay (within the current loop unless `includeLoops`).
    float Elapsed(bool includeLoops = false) const;
    /// Loops finished so far.
    int CompletedLoops() const;

    explicit operator bool() const { return IsActive(); }
    friend bool operator==(const Tween& a, const Tween& b) {
        return a.system == b.system && a.index == b.index && a.generation == b.generation;
    }

protected:
    friend class TweenSystem;
    friend class Sequence;

    Tween(TweenSystem* owner, std::uint32_t slot, std::uint32_t gen)
        : system(owner)
        , index(slot)
        , generation(gen) {}

    TweenSystem* system = nullptr;
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
};

} // namespace Engine
