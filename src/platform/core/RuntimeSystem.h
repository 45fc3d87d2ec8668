#pragma once

namespace Engine {

/// A service of the runtime that takes part in the frame loop (physics world, event system, tween
/// engine, renderer, audio device, SDKs). Each phase is called once per frame (FixedStep once per
/// fixed step) in the order the systems were added. Overriding nothing makes a plain owned service.
class RuntimeSystem {
public:
    virtual ~RuntimeSystem() = default;

    /// After the FixedUpdate hooks of each fixed step; `dt` is the fixed step.
    virtual void FixedStep(float dt) { (void)dt; }
    /// Before Update: input, raycasts, pointer events.
    virtual void EventSystem() {}
    /// After the routines of the frame: tweens advance by the scaled frame time.
    virtual void Tweens(float dt) { (void)dt; }
    /// After LateUpdate: draw the frame, mix the frame's audio.
    virtual void Render() {}
    /// At the runtime's quit, before the scene is torn down.
    virtual void Shutdown() {}
};

} // namespace Engine
