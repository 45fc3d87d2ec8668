#pragma once

namespace Quelt::HyperCasual {

/// Vibration as the game sees it: whether the device can vibrate, the user's switch, and two
/// strengths. The hub implements it over the shared Vibrator, honouring the user's switch.
class IVibrator {
public:
    virtual ~IVibrator() = default;
    virtual bool HasVibrator() const = 0;
    virtual bool VibrationEnabled() const = 0;
    virtual void SetEnableVibration(bool enabled) = 0;
    virtual void VibrateWeak() = 0;
    virtual void VibrateStrong() = 0;
};

} // namespace Quelt::HyperCasual
