#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Engine {
class Log;
}
namespace Sdk {
class VibrationSdk;
}

namespace Quelt::HyperCasual {

/// The shared wrapper over the vibration plugin: two strengths and the default pattern, with
/// requests closer together than 0.125 s dropped. One process-wide instance, created on first use
/// from the plugin the host installed with SetPlugin (without one the device has no vibrator).
class Vibrator {
public:
    using Clock = std::chrono::steady_clock;

    static Vibrator& Instance();
    /// Installs the plugin and log for the instance (the host, once at start-up; tests as needed).
    /// Resets the instance so that it reads the plugin's answer again.
    static void SetPlugin(Sdk::VibrationSdk* plugin, Engine::Log* log);

    bool Enabled() const { return enabled; }
    int AndroidWeakDuration = 16;
    int AndroidStrongDuration = 125;
    bool IosOldVibratorReplacementEnabled = false;
    bool IosHasOldVibrator = false;
    std::function<void(const std::string&)> OnError;

    void VibrateDefault();
    void VibrateWeak();
    void VibrateStrong();
    /// The engine's own simple vibration; on this platform the plugin's default pattern.
    void VibrateBuiltIn();
    /// True (and the clock restarts) when 0.125 s have passed since the last vibration or none has
    /// fired yet.
    bool CheckInterval();
    void OnErrorInner(const std::string& error);

    /// The clock the interval is measured on; tests replace it.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };

    static constexpr double minInterval = 0.125;

private:
    Vibrator(Sdk::VibrationSdk* plugin, Engine::Log* log);
    void Fire(const std::optional<std::string>& error);

    Sdk::VibrationSdk* plugin;
    Engine::Log* log;
    bool enabled;
    std::optional<Clock::time_point> lastFireTime;
};

} // namespace Quelt::HyperCasual
