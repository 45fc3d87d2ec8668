#pragma once

#include "platform/core/Runtime.h"

#include <memory>
#include <string>
#include <vector>

namespace Testing {

/// A runtime for tests: in-memory settings store unless a data folder is given, no resource folder
/// unless given, and a record of every log line. Frames are stepped with chosen frame times, so runs
/// are exactly repeatable.
class TestRuntime {
public:
    explicit TestRuntime(Engine::RuntimeSettings settings = {});
    ~TestRuntime();

    Engine::Runtime& Runtime() { return *runtime; }
    Engine::Runtime* operator->() { return runtime.get(); }
    Engine::Scene& Scene() { return runtime->Scene(); }
    Engine::SceneObject& Create(std::string name, Engine::SceneObject* parent = nullptr) {
        return runtime->Scene().CreateObject(std::move(name), parent);
    }

    void Step(double frameTime = 1.0 / 60.0) { runtime->Step(frameTime); }
    void StepFrames(int frames, double frameTime = 1.0 / 60.0);
    /// Steps frames of `frameTime` until at least `seconds` of real time have passed.
    void StepSeconds(double seconds, double frameTime = 1.0 / 60.0);

    struct LogLine {
        std::string text;
        std::string stackTrace;
        Engine::LogType type;
    };
    const std::vector<LogLine>& Lines() const { return *lines; }
    /// Lines of one kind whose text contains `fragment` (all lines of that kind for "").
    int CountLines(Engine::LogType type, const std::string& fragment = "") const;

private:
    std::shared_ptr<std::vector<LogLine>> lines = std::make_shared<std::vector<LogLine>>();
    std::unique_ptr<Engine::Runtime> runtime;
};

} // namespace Testing
