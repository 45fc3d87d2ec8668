// The service hub's per-frame step in the game scene: sound manager, ad service, analytics queue,
// no-connection window and canvas check, in a steady frame with no events to send.
#include "app/GameScene.h"
#include "game/Main.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/FakeAdSdk.h"
#include "platform/sdk/FakeAnalyticsSdk.h"
#include "platform/sdk/FakeAttributionSdk.h"
#include "platform/sdk/FakeReviewService.h"
#include "service/SystemService.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "support/AllocationCounter.h"

namespace {

// Brings a game scene on fake SDKs to the steady state both benchmarks start from. The runtime is
// declared before the scene, so it exists when the scene is built and is destroyed after it.
struct HubScene {
    std::unique_ptr<Engine::Runtime> runtime = std::make_unique<Engine::Runtime>();
    App::GameScene scene;

    HubScene() {
        // The fakes are added before the scene is built on the same runtime; the ad fake is kept
        // by reference because its initialization is completed by hand below.
        runtime->AddSystem<Sdk::FakeAnalyticsSdk>();
        runtime->AddSystem<Sdk::FakeAttributionSdk>();
        runtime->AddSystem<Sdk::FakeReviewService>();
        auto& ads = runtime->AddSystem<Sdk::FakeAdSdk>();
        App::RegisterGameTemplates(*runtime);
        App::GameSceneSettings settings;
        settings.levelSeconds = 1e9f; // the level never ends while measuring
        settings.useStandInLevels = true;
        scene = App::BuildGameScene(*runtime, settings);
        runtime->Step(1.0 / 60.0);
        ads.CompleteInitialization();
        scene.systemService->InitNoConnectionWindow(5);
        // 600 steps of 1/60 s let 10 simulated seconds pass before the analytics check is
        // answered, and the second loop lets 10 more pass after it, so start-up work in those 20
        // seconds stays out of the measurement.
        for (int i = 0; i < 600; ++i) {
            runtime->Step(1.0 / 60.0);
        }
        runtime->GetSystem<Sdk::FakeAnalyticsSdk>()->CompleteCheck(Sdk::DependencyStatus::Available);
        for (int i = 0; i < 600; ++i) {
            runtime->Step(1.0 / 60.0);
        }
    }
};

void BM_SystemServiceFrameStep(benchmark::State& state) {
    HubScene hub;
    Quelt::HyperCasual::SystemService& service = *hub.scene.systemService;
    std::uint64_t frames = 0;
    // Opened after the hub is built, so the set-up's allocations are not counted.
    const Bench::AllocationScope allocations;
    for (auto _ : state) {
        // Called directly, without a runtime step, so the rest of the frame is not timed.
        service.Update();
        ++frames;
    }
    // The divisor falls back to 1 if the loop ran no iteration.
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations.Count()) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_SystemServiceFrameStep);

void BM_GameSceneFrame(benchmark::State& state) {
    HubScene hub;
    std::uint64_t frames = 0;
    const Bench::AllocationScope allocations;
    for (auto _ : state) {
        // Steps the whole runtime, for comparison with the hub's update alone.
        hub.runtime->Step(1.0 / 60.0);
        ++frames;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations.Count()) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
