// One frame of the UI event system: 10 touches moving over a canvas of 200 graphics (buttons and
// plain images), ranked against a full-screen receiver. The time and the heap allocations are those
// of the frame's event-system phase (the input latch, the raycasts, hover and drag processing);
// allocations of the whole frame are reported too.
#include "input/FullScreenInputHandler.h"
#include "input/MultiPointerInputModule.h"
#include "platform/core/Runtime.h"
#include "platform/core/RuntimeSystem.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>

#include "support/AllocationCounter.h"

namespace {

/// Marks the start and the end of the event-system phase: one is added before the event system's
/// runner, the other after it, and systems run in the order they were added.
struct PhaseClock {
    std::chrono::steady_clock::time_point start;
    std::uint64_t startAllocations = 0;
    double seconds = 0.0;
    std::uint64_t allocations = 0;
};

class PhaseStart final : public Engine::RuntimeSystem {
public:
    explicit PhaseStart(PhaseClock& clock)
        : clock(clock) {}
    void EventSystem() override {
        clock.startAllocations = Bench::AllocationCount();
        clock.start = std::chrono::steady_clock::now();
    }

private:
    PhaseClock& clock;
};

class PhaseEnd final : public Engine::RuntimeSystem {
public:
    explicit PhaseEnd(PhaseClock& clock)
        : clock(clock) {}
    void EventSystem() override {
        const auto end = std::chrono::steady_clock::now();
        clock.seconds = std::chrono::duration<double>(end - clock.start).count();
        clock.allocations = Bench::AllocationCount() - clock.startAllocations;
    }

private:
    PhaseClock& clock;
};

constexpr int kTouches = 10;
constexpr int kColumns = 10;
constexpr int kRows = 20;

std::unique_ptr<Engine::Runtime> BuildScene(PhaseClock& clock) {
    Engine::RuntimeSettings settings;
    settings.display = {1080, 2400, 400.f, {}};
    auto runtime = std::make_unique<Engine::Runtime>(settings);
    runtime->AddSystem<PhaseStart>(clock);
    Engine::Input::Of(*runtime);

    Engine::Scene& scene = runtime->Scene();
    Engine::SceneObject& events = scene.CreateObject("EventSystem");
    events.AddComponent<Engine::EventSystem>();
    events.AddComponent<Quelt::HyperCasual::MultiPointerInputModule>();

    Engine::SceneObject& receiver = scene.CreateObject("Receiver");
    receiver.AddComponent<Quelt::FullScreenInputHandler>().receiver = &receiver;

    Engine::SceneObject& canvasObject = scene.CreateObject("Canvas");
    canvasObject.AddComponent<Engine::Canvas>();
    canvasObject.AddComponent<Engine::GraphicRaycaster>();
    // 200 graphics: a grid of panels covering the upper half of the screen, every other one a button.
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            Engine::SceneObject& cell = canvasObject.CreateChild("Cell");
            auto& image = cell.AddComponent<Engine::Image>();
            Engine::RectTransform& rect = image.RectTransform();
            rect.SetAnchorMin({0.f, 0.f});
            rect.SetAnchorMax({0.f, 0.f});
            rect.SetPivot({0.f, 0.f});
            rect.SetSizeDelta({100.f, 55.f});
            rect.SetAnchoredPosition(
                {static_cast<float>(column) * 108.f, 1200.f + static_cast<float>(row) * 60.f});
            if ((row + column) % 2 == 0) {
                cell.AddComponent<Engine::Button>().SetTargetGraphic(&image);
            }
        }
    }
    runtime->AddSystem<PhaseEnd>(clock);
    return runtime;
}

/// Where finger `finger` is in frame `frame`: small circles, half over the grid, half below it.
Engine::Vector2 FingerAt(int finger, std::int64_t frame) {
    const float angle = static_cast<float>(frame) * 0.2f + static_cast<float>(finger);
    const float x = 80.f + static_cast<float>(finger) * 100.f + 40.f * std::cos(angle);
    const float y = (finger % 2 == 0 ? 1500.f : 600.f) + 40.f * std::sin(angle);
    return {x, y};
}

void BM_EventSystemFrame(benchmark::State& state) {
    PhaseClock clock;
    auto runtime = BuildScene(clock);
    Engine::Input& input = Engine::Input::Of(*runtime);
    std::int64_t frame = 0;
    for (int finger = 0; finger < kTouches; ++finger) {
        input.TouchDown(finger, FingerAt(finger, frame));
    }
    // Warm up: the module activates, the records and result lists reach their steady size.
    for (; frame < 120; ++frame) {
        for (int finger = 0; finger < kTouches; ++finger) {
            input.TouchMove(finger, FingerAt(finger, frame));
        }
        runtime->Step(1.0 / 60.0);
    }
    std::uint64_t phaseAllocations = 0;
    std::uint64_t frameAllocations = 0;
    double phaseSeconds = 0.0;
    for (auto _ : state) {
        for (int finger = 0; finger < kTouches; ++finger) {
            input.TouchMove(finger, FingerAt(finger, frame));
        }
        Bench::AllocationScope whole;
        runtime->Step(1.0 / 60.0);
        frameAllocations += whole.Count();
        ++frame;
        phaseAllocations += clock.allocations;
        phaseSeconds += clock.seconds;
        state.SetIterationTime(clock.seconds);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["us_event_system"] = benchmark::Counter(phaseSeconds * 1e6 / frames);
    state.counters["allocations_event_system"] =
        benchmark::Counter(static_cast<double>(phaseAllocations) / frames);
    state.counters["allocations_whole_frame"] =
        benchmark::Counter(static_cast<double>(frameAllocations) / frames);
}
BENCHMARK(BM_EventSystemFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
