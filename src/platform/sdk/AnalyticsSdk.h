#pragma once

#include "platform/core/Result.h"
#include "platform/core/RuntimeSystem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Sdk {

/// The outcome of the analytics SDK's start-up check; only Available lets events be sent.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};

/// "Available", "UnavailableInvalid", ...
const char* DependencyStatusName(DependencyStatus status);

/// What the check hands to its completion: the status, or an Error when the check itself faulted
/// and has no status to read.
using DependencyCheckResult = Engine::Result<DependencyStatus>;

/// One typed parameter of an analytics event.
struct AnalyticsParameter {
    using Value = std::variant<std::string, double, std::int64_t>;

    std::string name;
    Value value;

    AnalyticsParameter(std::string name, std::string value)
        : name(std::move(name))
        , value(std::move(value)) {}
    AnalyticsParameter(std::string name, double value)
        : name(std::move(name))
        , value(value) {}
    AnalyticsParameter(std::string name, std::int64_t value)
        : name(std::move(name))
        , value(value) {}

    bool operator==(const AnalyticsParameter&) const = default;
};

/// The analytics back end as the game sees it: an asynchronous start-up check, named events with
/// typed parameters, and user properties. The implementations are runtime systems, so the host adds
/// one (the local store, or a test's fake) and the game finds it with
/// `runtime.GetSystem<Sdk::AnalyticsSdk>()`. Every call is made on the main thread.
class AnalyticsSdk : public Engine::RuntimeSystem {
public:
    // The SDK's predefined names.
    static constexpr std::string_view kEventAppOpen = "app_open";
    static constexpr std::string_view kEventLevelStart = "level_start";
    static constexpr std::string_view kEventLevelEnd = "level_end";
    static constexpr std::string_view kParameterLevelName = "level_name";
    static constexpr std::string_view kParameterIndex = "index";

    using CheckCompletion = std::function<void(const DependencyCheckResult& result)>;
    /// Entries may be empty: a parameter the caller could not build; the event is still logged.
    using Parameters = std::vector<std::optional<AnalyticsParameter>>;

    /// Checks (and where it can, repairs) what the SDK needs, off the main thread. `completion` runs
    /// once, later, on the main thread (through the runtime's dispatcher, or in the SDK's own frame
    /// phase when it answers on game time), never inside this call.
    virtual void CheckAndFixDependenciesAsync(CheckCompletion completion) = 0;

    /// At quit, before Shutdown: a check that has not answered yet is given up to `timeoutSeconds`
    /// of wall time to finish, and its completion runs now, inside this call, so that what waited
    /// for it can still be sent. True when no check is left without an answer. An SDK whose checks
    /// need no waiting keeps the default.
    virtual bool AnswerPendingChecks(double timeoutSeconds) {
        (void)timeoutSeconds;
        return true;
    }

    /// Logs an event by name alone.
    virtual void LogEvent(std::string_view name) = 0;
    /// Logs an event with its parameters in order.
    virtual void LogEvent(std::string_view name, Parameters parameters) = 0;
    /// Sets one user property.
    virtual void SetUserProperty(std::string_view name, std::string_view value) = 0;
};

} // namespace Sdk
