/*
 * Wraps a runtime for tests, copying its log output into a list that CountLines searches, and
 * advances it by whole frames.
 */
#include "support/TestRuntime.h"

namespace Testing {

TestRuntime::TestRuntime(Engine::RuntimeSettings settings)
    : runtime(std::make_unique<Engine::Runtime>(std::move(settings))) {
    // The handler holds its own shared pointer to the list, so the list lives as long as the
    // subscription does.
    runtime->Log().Subscribe(
        [lines = lines](const std::string& text, const std::string& trace, Engine::LogType type) {
            lines->push_back({text, trace, type});
        });
}

TestRuntime::~TestRuntime() = default;

void TestRuntime::StepFrames(int frames, double frameTime) {
    for (int i = 0; i < frames; ++i) {
        runtime->Step(frameTime);
    }
}

void TestRuntime::StepSeconds(double seconds, double frameTime) {
    // The small tolerance keeps rounding in the summed frame times from costing one extra frame.
    const double end = runtime->Time().UnscaledTime() + seconds - 1e-9;
    while (runtime->Time().UnscaledTime() < end) {
        runtime->Step(frameTime);
    }
}

int TestRuntime::CountLines(Engine::LogType type, const std::string& fragment) const {
    int count = 0;
    for (const auto& line : *lines) {
        if (line.type == type && (fragment.empty() || line.text.find(fragment) != std::string::npos)) {
            ++count;
        }
    }
    return count;
}

} // namespace Testing
