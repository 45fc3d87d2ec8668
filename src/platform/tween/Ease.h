#pragma once

namespace Engine {

/// Easing curves of tweens, the usual family of game tweening libraries. A new tween eases OutQuad;
/// a new sequence runs its timeline Linear.
enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

namespace Easing {
/// The eased fraction for a time fraction t in 0…1 (t outside is clamped). Exactly 0 at t = 0 and 1
/// at t = 1 for every curve, so a tween ends on its target. Back and elastic curves overshoot between.
float Evaluate(Ease ease, float t);
/// The ease's name as written in the enum ("OutQuad").
const char* Name(Ease ease);
} // namespace Easing

} // namespace Engine
