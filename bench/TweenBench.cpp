// Per-frame cost of the tween engine: a frame of 1,000 running tweens (moves, scales, rotations and
// material colours on 250 objects, looping forever), and the same number inside looping sequences,
// with the heap allocations of a steady frame (which should be none).
#include "game/MaterialColorTween.h"
#include "platform/core/Runtime.h"
#include "platform/render/Material.h"
#include "platform/tween/TweenSystem.h"
#include "platform/tween/Tweening.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/AllocationCounter.h"

namespace {

namespace Tweening = Engine::Tweening;
using Engine::LoopType;

constexpr int kTweens = 1000;
constexpr float kFrame = 1.f / 60.f;

struct TweenScene {
    std::unique_ptr<Engine::Runtime> runtime = std::make_unique<Engine::Runtime>();
    std::vector<std::shared_ptr<Engine::Material>> materials;
};

/// 250 objects with four tweens each, looping forever so the set stays the same.
std::unique_ptr<TweenScene> BuildTweens() {
    auto scene = std::make_unique<TweenScene>();
    Engine::Runtime& runtime = *scene->runtime;
    for (int i = 0; i < kTweens / 4; ++i) {
        auto& object = runtime.Scene().CreateObject("tweened");
        auto material = Engine::Material::Create("m");
        scene->materials.push_back(material);
        const float f = static_cast<float>(i);
        Tweening::Move(object.Transform(), {f, 1.f, 2.f}, 1.f + 0.01f * f).SetLoops(-1, LoopType::Yoyo);
        Tweening::Scale(object.Transform(), {2.f, 2.f, 2.f}, 0.7f).SetLoops(-1, LoopType::Restart);
        Tweening::Rotate(object.Transform(), Engine::Math::Euler(0.f, 90.f, 0.f), 1.3f)
            .SetLoops(-1, LoopType::Yoyo);
        MaterialColorTween(runtime, material, Engine::Color::Blue(), 0.9f)
            .SetLoops(-1, LoopType::Incremental);
    }
    return scene;
}

/// 250 sequences of a move joined with a scale and a colour, then an interval, looping forever.
std::unique_ptr<TweenScene> BuildSequences() {
    auto scene = std::make_unique<TweenScene>();
    Engine::Runtime& runtime = *scene->runtime;
    for (int i = 0; i < kTweens / 4; ++i) {
        auto& object = runtime.Scene().CreateObject("sequenced");
        auto material = Engine::Material::Create("m");
        scene->materials.push_back(material);
        Tweening::CreateSequence(runtime)
            .Append(Tweening::Move(object.Transform(), {1.f, 0.f, 0.f}, 1.f))
            .Join(Tweening::Scale(object.Transform(), {1.2f, 1.2f, 1.2f}, 1.f))
            .Join(MaterialColorTween(runtime, material, {0.8f, 0.8f, 1.f, 1.f}, 1.f))
            .AppendInterval(0.2f)
            .SetLoops(-1, LoopType::Incremental);
    }
    return scene;
}

void RunFrames(benchmark::State& state, TweenScene& scene) {
    Engine::TweenSystem& tweens = Engine::TweenSystem::Of(*scene.runtime);
    for (int i = 0; i < 10; ++i) {
        scene.runtime->Step(kFrame); // reach the steady state
    }
    std::uint64_t frames = 0;
    const Bench::AllocationScope allocations;
    for (auto _ : state) {
        tweens.Tweens(kFrame);
        ++frames;
    }
    state.counters["tweens"] = static_cast<double>(kTweens);
    state.counters["active_roots"] = static_cast<double>(tweens.ActiveCount());
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations.Count()) / static_cast<double>(frames ? frames : 1);
    state.counters["ns_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}

void BM_TweenFrame1000(benchmark::State& state) {
    auto scene = BuildTweens();
    RunFrames(state, *scene);
}
BENCHMARK(BM_TweenFrame1000)->Unit(benchmark::kMicrosecond);

void BM_SequenceFrame1000(benchmark::State& state) {
    auto scene = BuildSequences();
    RunFrames(state, *scene);
}
BENCHMARK(BM_SequenceFrame1000)->Unit(benchmark::kMicrosecond);

/// A whole runtime frame with the 1,000 tweens (loop, scene, tween phase, null renderer).
void BM_SteadyFrameWithTweens(benchmark::State& state) {
    auto scene = BuildTweens();
    for (int i = 0; i < 10; ++i) {
        scene->runtime->Step(kFrame);
    }
    std::uint64_t frames = 0;
    const Bench::AllocationScope allocations;
    for (auto _ : state) {
        scene->runtime->Step(kFrame);
        ++frames;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations.Count()) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_SteadyFrameWithTweens)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
