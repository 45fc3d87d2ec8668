/*
 * Holds the completions of dependency checks until the test answers them, and keeps what was
 * logged. Events and properties go to their own lists and also, as text, to one shared list that
 * preserves their order relative to each other.
 */
#include "platform/sdk/FakeAnalyticsSdk.h"

namespace Sdk {

void FakeAnalyticsSdk::CheckAndFixDependenciesAsync(CheckCompletion completion) {
    ++checksStarted;
    pendingChecks.push_back(std::move(completion));
}

void FakeAnalyticsSdk::LogEvent(std::string_view name) {
    // Runs before anything is stored, so a hook that throws leaves no trace of the event.
    if (throwOnLogEvent) {
        throwOnLogEvent(name);
    }
    events.push_back({std::string(name), false, {}});
    calls.push_back("event " + std::string(name));
}

void FakeAnalyticsSdk::LogEvent(std::string_view name, Parameters parameters) {
    if (throwOnLogEvent) {
        throwOnLogEvent(name);
    }
    events.push_back({std::string(name), true, std::move(parameters)});
    calls.push_back("event " + std::string(name));
}

void FakeAnalyticsSdk::SetUserProperty(std::string_view name, std::string_view value) {
    if (throwOnUserProperty) {
        throwOnUserProperty(name, value);
    }
    userProperties.emplace_back(std::string(name), std::string(value));
    calls.push_back("property " + std::string(name) + "=" + std::string(value));
}

void FakeAnalyticsSdk::CompleteCheck(DependencyStatus status) {
    std::vector<CheckCompletion> completing;
    // Emptied before the loop, so a completion that starts another check queues it for the next
    // answer instead of changing the list being walked.
    completing.swap(pendingChecks);
    for (CheckCompletion& completion : completing) {
        if (completion) {
            completion(DependencyCheckResult(status));
        }
    }
}

void FakeAnalyticsSdk::FaultCheck(const std::string& reason) {
    std::vector<CheckCompletion> completing;
    completing.swap(pendingChecks);
    for (CheckCompletion& completion : completing) {
        if (completion) {
            completion(DependencyCheckResult(Engine::Error{reason}));
        }
    }
}

} // namespace Sdk
