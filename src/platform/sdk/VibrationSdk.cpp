/*
 * Stands in for a vibration motor by writing each request to the log; without a vibrator a request
 * returns a reason instead and nothing is logged.
 */
#include "platform/sdk/VibrationSdk.h"

#include "platform/core/Log.h"

namespace Sdk {

std::optional<std::string> LocalVibrationSdk::Vibrate(std::int64_t milliseconds) {
    if (!hasVibrator) {
        return "this device has no vibrator";
    }
    log.Info("Vibration: " + std::to_string(milliseconds) + " ms");
    return std::nullopt;
}

std::optional<std::string> LocalVibrationSdk::VibrateDefault() {
    if (!hasVibrator) {
        return "this device has no vibrator";
    }
    log.Info("Vibration: default pattern");
    return std::nullopt;
}

} // namespace Sdk
