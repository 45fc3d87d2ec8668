// Logs analytics events through the local analytics SDK so that a test can kill it with SIGKILL and
// check what reached the store.
//
// Usage: mosquito_test_analytics_kill <store path> burst <count>
//        mosquito_test_analytics_kill <store path> stream
//        mosquito_test_analytics_kill <store path> quit <count>
// It opens the store (the dependency check), prints "ready <session id>", then logs events named
// "kill_test_event" with the parameters seq = i (integer), half = i / 2 (double) and label =
// EventLabel(i) (string), printing "logged <i>" after each LogEvent returned:
// - burst: <count> events as fast as it can, then "done <count>", then it idles until killed;
// - stream: one event about every 200 microseconds until killed;
// - quit: <count> events, then the SDK's shutdown (the runtime's quit), "quit", and exit 0.
// Exit codes: 2 usage, 3 the store did not open, 4 the check never completed.

#include "platform/core/Dispatcher.h"
#include "platform/core/Log.h"
#include "platform/sdk/LocalAnalyticsSdk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The test checks the same text; keep the two in step.
std::string EventLabel(std::int64_t i) {
    return "event-" + std::to_string(i) + " \xe8\x9a\x8a \xf0\x9f\xa6\x9f";
}

void Report(const std::string& line) {
    const std::string text = line + "\n";
    // One write per line: the reader sees whole lines, and nothing waits in a buffer when we die.
    if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        std::_Exit(5);
    }
}

void LogOne(Sdk::LocalAnalyticsSdk& sdk, std::int64_t i) {
    Sdk::AnalyticsSdk::Parameters parameters;
    parameters.emplace_back(Sdk::AnalyticsParameter("seq", i));
    parameters.emplace_back(Sdk::AnalyticsParameter("half", static_cast<double>(i) * 0.5));
    parameters.emplace_back(Sdk::AnalyticsParameter("label", EventLabel(i)));
    sdk.LogEvent("kill_test_event", std::move(parameters));
    Report("logged " + std::to_string(i));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <store path> burst <count> | stream | quit <count>\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[2];
    const long long count = argc > 3 ? std::atoll(argv[3]) : 0;
    if ((mode != "burst" && mode != "stream" && mode != "quit") || (mode != "stream" && count <= 0)) {
        std::fprintf(stderr, "usage: %s <store path> burst <count> | stream | quit <count>\n", argv[0]);
        return 2;
    }

    Engine::Log log;
    log.SetEcho(true);
    Engine::Dispatcher dispatcher;
    Sdk::LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = argv[1]});

    std::optional<Sdk::DependencyCheckResult> check;
    sdk.CheckAndFixDependenciesAsync([&check](const Sdk::DependencyCheckResult& result) { check = result; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!check && std::chrono::steady_clock::now() < deadline) {
        dispatcher.RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!check) {
        return 4;
    }
    if (!check->Ok() || check->Value() != Sdk::DependencyStatus::Available) {
        return 3;
    }
    Report("ready " + std::to_string(sdk.SessionId().value_or(0)));

    if (mode == "stream") {
        for (std::int64_t i = 0;; ++i) {
            LogOne(sdk, i);
            dispatcher.RunPending();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    for (std::int64_t i = 0; i < count; ++i) {
        LogOne(sdk, i);
    }
    if (mode == "quit") {
        sdk.Shutdown();
        dispatcher.RunPending();
        Report("quit");
        return 0;
    }
    Report("done " + std::to_string(count));
    for (;;) {
        dispatcher.RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
