#pragma once

#include "platform/sdk/AnalyticsSdk.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Sdk {

/// A scriptable analytics SDK for tests: it records every call, and the test completes the
/// dependency check itself (the completion runs inside CompleteCheck, on the test's thread, which
/// plays the main thread). Add it to a runtime with `AddSystem<Sdk::FakeAnalyticsSdk>()` so that the
/// game finds it like the real one.
class FakeAnalyticsSdk final : public AnalyticsSdk {
public:
    struct LoggedEvent {
        std::string name;
        /// False for LogEvent(name) alone; true for the overload with parameters (even an empty list).
        bool withParameters = false;
        Parameters parameters;
    };

    void CheckAndFixDependenciesAsync(CheckCompletion completion) override;
    void LogEvent(std::string_view name) override;
    void LogEvent(std::string_view name, Parameters parameters) override;
    void SetUserProperty(std::string_view name, std::string_view value) override;

    /// Checks started and not yet completed.
    std::size_t PendingChecks() const { return pendingChecks.size(); }
    /// Completes every pending check with `status`.
    void CompleteCheck(DependencyStatus status);
    /// Completes every pending check as faulted: the completion gets an Error instead of a status.
    void FaultCheck(const std::string& reason);

    /// When set, both LogEvent overloads call it first; it may throw, as a misbehaving SDK would.
    std::function<void(std::string_view name)> throwOnLogEvent;
    /// When set, SetUserProperty calls it first; it may throw for chosen keys.
    std::function<void(std::string_view name, std::string_view value)> throwOnUserProperty;

    std::vector<LoggedEvent> events;
    std::vector<std::pair<std::string, std::string>> userProperties;
    /// Both kinds in the order they came: "event <name>" and "property <key>=<value>".
    std::vector<std::string> calls;
    int checksStarted = 0;

private:
    std::vector<CheckCompletion> pendingChecks;
};

} // namespace Sdk
