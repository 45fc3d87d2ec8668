// Per-frame costs of the engine's frame loop: dispatching Update hooks, resuming frame routines,
// and the heap allocations of a steady frame (which should be none).
#include "platform/core/Runtime.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "support/AllocationCounter.h"

namespace {

// Builds scenes of counting components and routines and times how fast the runtime drives them.
// BuildScene fills a scene with the wanted mix and steps it five frames before handing it over, so
// the timed loops start with the scene already running. Two benchmarks call one phase of the frame
// directly, the Update pass or the routine pass, for a cost per callback or per resume; the last
// steps whole frames of a mixed scene and counts heap allocations.
class Ticker : public Engine::Component {
public:
    void Update() override { ++ticks; }
    long long ticks = 0;
};

class Waiter : public Engine::Component {
public:
    Engine::Routine EveryFrame() {
        for (;;) {
            ++resumes;
            co_await Engine::NextFrame{};
        }
    }
    Engine::Routine EveryHalfSecond() {
        for (;;) {
            ++resumes;
            co_await Engine::WaitForSeconds{0.5};
        }
    }
    long long resumes = 0;
};

// A scene shared by the benchmarks: `tickers` components with Update spread over objects of 10
// components each, and `waiters` components running one routine each.
std::unique_ptr<Engine::Runtime> BuildScene(int tickers, int frameWaiters, int secondWaiters) {
    auto runtime = std::make_unique<Engine::Runtime>();
    Engine::SceneObject* holder = nullptr;
    // A new holder is made at 0, 10, 20 and so on, so 2000 tickers sit on 200 objects; the first
    // pass makes one, so holder is set before its first use.
    for (int i = 0; i < tickers; ++i) {
        if (i % 10 == 0) {
            holder = &runtime->Scene().CreateObject("tickers");
        }
        holder->AddComponent<Ticker>();
    }
    auto& waiters = runtime->Scene().CreateObject("waiters");
    for (int i = 0; i < frameWaiters; ++i) {
        auto& waiter = waiters.AddComponent<Waiter>();
        waiter.StartRoutine(waiter.EveryFrame());
    }
    for (int i = 0; i < secondWaiters; ++i) {
        auto& waiter = waiters.AddComponent<Waiter>();
        waiter.StartRoutine(waiter.EveryHalfSecond());
    }
    // Let Start run and the queues reach their steady size.
    for (int i = 0; i < 5; ++i) {
        runtime->Step(1.0 / 60.0);
    }
    return runtime;
}

void BM_UpdateDispatch(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto runtime = BuildScene(count, 0, 0);
    for (auto _ : state) {
        runtime->Scene().RunUpdate();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // kIsRate with kInvert turns the count into seconds per callback: 10,000 callbacks in 20 µs
    // read as 2 ns.
    state.counters["ns_per_callback"] = benchmark::Counter(
        static_cast<double>(state.iterations() * count),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000);

void BM_RoutineResumeNextFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto runtime = BuildScene(0, count, 0);
    for (auto _ : state) {
        runtime->Routines().BeginFrame();
        runtime->Routines().ResumeFramePass();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_resume"] = benchmark::Counter(
        static_cast<double>(state.iterations() * count),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_RoutineResumeNextFrame)->Arg(10000);

void BM_SteadyFrame(benchmark::State& state) {
    auto runtime = BuildScene(2000, 500, 500);
    std::uint64_t frames = 0;
    // Opened after BuildScene, so that set-up allocations stay out of the count. The 500
    // half-second routines come due about every 30 frames, so a very short run can miss their
    // resumes.
    const Bench::AllocationScope allocations;
    for (auto _ : state) {
        runtime->Step(1.0 / 60.0);
        ++frames;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(allocations.Count()) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
