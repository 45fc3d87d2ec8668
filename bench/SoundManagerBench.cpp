// Per-frame cost of the sound manager: ManualUpdate with every channel playing and a full clip cache,
// and a repeated clip look-up; both should allocate nothing. The device's own mixing is measured
// apart, as a whole frame on the loopback device.
#include "platform/audio/AudioDeviceChoice.h"
#include "platform/core/Runtime.h"
#include "sound/SoundManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/sound/SoundScene.h"
#include "support/AllocationCounter.h"

namespace {

using Quelt::SoundManager;

struct SoundScene {
    std::unique_ptr<Engine::Runtime> runtime;
    SoundManager* manager = nullptr;
    std::vector<std::string> names;
};

/// 32 cached clips; 4 looping SEs and 2 BGM pieces playing (a cross-fade so slow it never ends).
SoundScene BuildScene(Engine::AudioDeviceChoice device) {
    SoundScene scene;
    scene.runtime = std::make_unique<Engine::Runtime>();
    Engine::Runtime& runtime = *scene.runtime;
    Engine::InstallAudioDevice(runtime, device);
    auto& loader = runtime.AddSystem<SoundTesting::ScriptedLoader>(runtime);
    for (int i = 0; i < 32; ++i) {
        scene.names.push_back("clip" + std::to_string(i));
        loader.Provide(scene.names.back(), SoundTesting::Tone(scene.names.back(), 0.5));
    }
    scene.manager = &SoundTesting::AddSoundManager(runtime);
    for (const std::string& name : scene.names) {
        scene.manager->Preload(name, false);
    }
    runtime.Step(1.0 / 60.0);
    scene.manager->PlayBgm("clip0");
    scene.manager->PlayBgm("clip1", 0.f, true, 1e6f, 0.f, 1e6f);
    for (int i = 0; i < 4; ++i) {
        scene.manager->PlaySe(scene.names[static_cast<std::size_t>(2 + i)], -6.f, true);
    }
    for (int i = 0; i < 5; ++i) {
        runtime.Step(1.0 / 60.0);
    }
    return scene;
}

void ReportAllocations(benchmark::State& state, const Bench::AllocationScope& scope) {
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(scope.Count()) / static_cast<double>(state.iterations()));
}

void BM_ManualUpdate(benchmark::State& state) {
    const auto device = static_cast<Engine::AudioDeviceChoice>(state.range(0));
    SoundScene scene = BuildScene(device);
    state.SetLabel(std::string(Engine::AudioDeviceChoiceName(device)));
    if (!scene.manager->BgmChannels()[0].Playing() || !scene.manager->BgmChannels()[1].Playing()) {
        state.SkipWithError("both BGM channels should play");
        return;
    }
    Bench::AllocationScope scope;
    for (auto _ : state) {
        scene.manager->ManualUpdate(1.f / 60.f);
    }
    ReportAllocations(state, scope);
}
BENCHMARK(BM_ManualUpdate)
    ->Arg(static_cast<int>(Engine::AudioDeviceChoice::None))
    ->Arg(static_cast<int>(Engine::AudioDeviceChoice::Loopback));

void BM_ClipManagerLoadCached(benchmark::State& state) {
    SoundScene scene = BuildScene(Engine::AudioDeviceChoice::None);
    SoundManager::ClipManager& cache = *scene.manager->ClipCache();
    std::size_t i = 0;
    Bench::AllocationScope scope;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.Load(scene.names[i], false));
        i = (i + 7) % scene.names.size();
    }
    ReportAllocations(state, scope);
}
BENCHMARK(BM_ClipManagerLoadCached);

/// A whole frame on the loopback device: the manager's update plus OpenAL mixing six sources.
void BM_FrameWithLoopbackMix(benchmark::State& state) {
    SoundScene scene = BuildScene(Engine::AudioDeviceChoice::Loopback);
    Bench::AllocationScope scope;
    for (auto _ : state) {
        scene.runtime->Step(1.0 / 60.0);
    }
    ReportAllocations(state, scope);
}
BENCHMARK(BM_FrameWithLoopbackMix);

} // namespace

BENCHMARK_MAIN();
