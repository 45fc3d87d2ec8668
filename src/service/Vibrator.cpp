/*
 * Sends vibration requests to an installed plugin, dropping those that follow too closely on the
 * last one. The public calls pass through CheckInterval first, and Fire hands an error returned by
 * the plugin to the log and the OnError callback. SetPlugin has to come before the first Instance
 * call for the plugin to be picked up.
 */
#include "service/Vibrator.h"

#include "platform/core/Log.h"
#include "platform/sdk/VibrationSdk.h"

#include <memory>

namespace Quelt::HyperCasual {
namespace {
Sdk::VibrationSdk* installedPlugin = nullptr;
Engine::Log* installedLog = nullptr;
std::unique_ptr<Vibrator> instance;
} // namespace

Vibrator& Vibrator::Instance() {
    if (!instance) {
        instance.reset(new Vibrator(installedPlugin, installedLog));
    }
    return *instance;
}

// Destroys the current instance, so references from an earlier Instance call dangle and changed
// durations and OnError are lost.
void Vibrator::SetPlugin(Sdk::VibrationSdk* plugin, Engine::Log* log) {
    installedPlugin = plugin;
    installedLog = log;
    instance.reset();
}

Vibrator::Vibrator(Sdk::VibrationSdk* plugin, Engine::Log* log)
    : plugin(plugin)
    , log(log)
    , enabled(plugin && plugin->HasVibrator()) {}

// After a vibration at 0 s, a request at 0.1 s is dropped and one at 0.125 s passes. A dropped
// request does not move the time, so steady requests cannot block themselves forever.
bool Vibrator::CheckInterval() {
    const Clock::time_point current = now();
    if (lastFireTime && std::chrono::duration<double>(current - *lastFireTime).count() < minInterval) {
        return false;
    }
    lastFireTime = current;
    return true;
}

void Vibrator::Fire(const std::optional<std::string>& error) {
    if (error) {
        OnErrorInner(*error);
    }
}

void Vibrator::VibrateWeak() {
    if (CheckInterval() && plugin) {
        Fire(plugin->Vibrate(AndroidWeakDuration));
    }
}

void Vibrator::VibrateStrong() {
    if (CheckInterval() && plugin) {
        Fire(plugin->Vibrate(AndroidStrongDuration));
    }
}

void Vibrator::VibrateDefault() {
    if (CheckInterval() && plugin) {
        Fire(plugin->VibrateDefault());
    }
}

void Vibrator::VibrateBuiltIn() {
    if (CheckInterval() && plugin && plugin->HasVibrator()) {
        Fire(plugin->VibrateDefault());
    }
}

void Vibrator::OnErrorInner(const std::string& error) {
    if (log) {
        log->Error("Vibrator: " + error);
    }
    if (OnError) {
        OnError(error);
    }
}

} // namespace Quelt::HyperCasual
