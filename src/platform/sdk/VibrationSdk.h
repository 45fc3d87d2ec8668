#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Engine {
class Log;
}

namespace Sdk {

/// The handheld vibration plugin: whether the device has a vibrator, vibrate for a time, and the
/// platform's default pattern. A failed request returns its reason.
class VibrationSdk {
public:
    virtual ~VibrationSdk() = default;
    virtual bool HasVibrator() const = 0;
    virtual std::optional<std::string> Vibrate(std::int64_t milliseconds) = 0;
    virtual std::optional<std::string> VibrateDefault() = 0;
};

/// What a desktop has: no motor. It answers from a setting (a simulated phone may have one) and logs
/// each vibration it would make, so a run shows where the game vibrates.
class LocalVibrationSdk final : public VibrationSdk {
public:
    LocalVibrationSdk(Engine::Log& log, bool hasVibrator)
        : log(log)
        , hasVibrator(hasVibrator) {}
    bool HasVibrator() const override { return hasVibrator; }
    std::optional<std::string> Vibrate(std::int64_t milliseconds) override;
    std::optional<std::string> VibrateDefault() override;

private:
    Engine::Log& log;
    bool hasVibrator;
};

/// A scriptable vibration plugin for tests: records every request and fails when told to.
class FakeVibrationSdk final : public VibrationSdk {
public:
    bool hasVibrator = true;
    std::optional<std::string> failure;
    /// Durations requested, in order; -1 stands for the default pattern.
    std::vector<std::int64_t> requests;

    bool HasVibrator() const override { return hasVibrator; }
    std::optional<std::string> Vibrate(std::int64_t milliseconds) override {
        requests.push_back(milliseconds);
        return failure;
    }
    std::optional<std::string> VibrateDefault() override {
        requests.push_back(-1);
        return failure;
    }
};

} // namespace Sdk
