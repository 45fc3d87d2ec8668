#pragma once

// What a leaf tween changes: internal to the tween library. Each kind of value is one small class in
// a file of its own, made by its factory (Tweening); the engine only times them.

namespace Engine::Detail {

/// Sets one kind of value for a leaf tween. Owned by the tween's record; lives until the tween ends.
class TweenSetter {
public:
    TweenSetter() = default;
    TweenSetter(const TweenSetter&) = delete;
    TweenSetter& operator=(const TweenSetter&) = delete;
    virtual ~TweenSetter() = default;

    /// Reads the start value, once, as the tween starts (after its delay).
    virtual void Start() = 0;
    /// Sets the value `k` changes on from the start: k = increment + eased, where `eased` is the eased
    /// fraction of the current loop and `increment` the whole changes that loops before it applied.
    virtual void Set(float k, float eased, int increment) = 0;
};

} // namespace Engine::Detail
