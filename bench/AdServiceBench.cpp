// Per-frame cost of the ad layer: the ad service's ManualUpdate together with the local ad network's
// frame step, with a banner shown and the interstitial loading and being retried; and the cost of the
// ad SDK calls the game makes, which return at once (a load or a show never waits). A steady frame
// should make no heap allocations.

#include "ads/AdService.h"
#include "analytics/AdKeys.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/LocalAdNetwork.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "support/AllocationCounter.h"

namespace {

using Quelt::HyperCasual::AdService;

class BenchKeys final : public Quelt::AdKeys {
public:
    std::optional<std::string> MaxInterstitialAdUnitId() const override { return "bench-interstitial"; }
    std::optional<std::string> MaxBannerAdUnitId() const override { return "bench-banner"; }
};

class Driver final : public Engine::Component {
public:
    Engine::Ref<AdService> service;
    void Update() override { service->ManualUpdate(); }
};

struct AdScene {
    explicit AdScene(float fillRate) {
        runtime = std::make_unique<Engine::Runtime>();
        network = &runtime->AddSystem<Sdk::LocalAdNetwork>(
            *runtime, Sdk::LocalAdNetworkSettings{.fillRate = fillRate, .countryCode = "US"});
        Engine::SceneObject& object = runtime->Scene().CreateObject("AdService");
        service = &object.AddComponent<AdService>();
        object.AddComponent<Driver>().service = service;
        service->StartRoutine(service->CoStart(nullptr, nullptr, std::make_unique<BenchKeys>()));
        for (int i = 0; i < 600; ++i) { // ten seconds: initialised, banner shown, loads under way
            runtime->Step(1.0 / 60.0);
        }
    }
    std::unique_ptr<Engine::Runtime> runtime;
    Sdk::LocalAdNetwork* network = nullptr;
    AdService* service = nullptr;
};

void BM_FrameWithAds(benchmark::State& state) {
    AdScene scene(static_cast<float>(state.range(0)) / 100.f);
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        Bench::AllocationScope scope;
        scene.runtime->Step(1.0 / 60.0);
        allocations += scope.Count();
    }
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
// Fill 0: the interstitial backs off; fill 100: it is ready and waits to be shown.
BENCHMARK(BM_FrameWithAds)->Arg(0)->Arg(100);

void BM_FrameWithoutAds(benchmark::State& state) {
    Engine::Runtime runtime;
    for (auto _ : state) {
        runtime.Step(1.0 / 60.0);
    }
}
BENCHMARK(BM_FrameWithoutAds);

void BM_LoadAndAskReady(benchmark::State& state) {
    AdScene scene(0.85f);
    for (auto _ : state) {
        scene.network->LoadInterstitial("bench-interstitial");
        benchmark::DoNotOptimize(scene.network->IsInterstitialReady("bench-interstitial"));
    }
}
BENCHMARK(BM_LoadAndAskReady);

} // namespace

BENCHMARK_MAIN();
