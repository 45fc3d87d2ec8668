// The cost of reporting an analytics event, and the local analytics SDK's disk throughput.
// Goals: Analytics::AddEvent with three parameters, drained through the analytics SDK wrapper into
// the local SDK, at most 2 µs per event on the main thread with no disk I/O there (the counters
// main_write_syscalls and main_read_syscalls count the main thread's read and write system calls per
// event); the writer thread commits at least 50,000 events per second to the store.

#include "analytics/AdjustWrapper.h"
#include "analytics/Analytics.h"
#include "analytics/FirebaseWrapper.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/FakeAttributionSdk.h"
#include "platform/sdk/LocalAnalyticsSdk.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "support/AllocationCounter.h"
#include "support/TempFolder.h"

namespace {

using Quelt::HyperCasual::AdjustWrapper;
using Quelt::HyperCasual::Analytics;
using Quelt::HyperCasual::FirebaseWrapper;

/// The calling thread's read and write system calls so far (Linux per-thread I/O accounting).
struct ThreadIo {
    long long reads = 0;
    long long writes = 0;
};

ThreadIo ReadThreadIo() {
    ThreadIo io;
    std::ifstream in("/proc/thread-self/io");
    std::string key;
    long long value = 0;
    while (in >> key >> value) {
        if (key == "syscr:") {
            io.reads = value;
        } else if (key == "syscw:") {
            io.writes = value;
        }
    }
    return io;
}

/// The game's reporting chain: a runtime with the local analytics SDK on a store in a temporary folder,
/// the attribution wrapper on its object, Analytics over it, and the analytics SDK wrapper, ready.
struct ReportingChain {
    explicit ReportingChain(Sdk::BatchWriterSettings writer = {}) {
        Engine::RuntimeSettings settings;
        settings.dataDirectory = (folder.path / "data").string();
        runtime = std::make_unique<Engine::Runtime>(settings);
        sdk = &runtime->AddSystem<Sdk::LocalAnalyticsSdk>(
            runtime->Log(), runtime->Dispatcher(),
            Sdk::LocalAnalyticsSettings{.storePath = (folder.path / "data" / "analytics.sqlite").string(),
                                        .writer = writer});
        runtime->AddSystem<Sdk::FakeAttributionSdk>();
        adjust = &runtime->Scene().CreateObject("CpiKit").AddComponent<AdjustWrapper>();
        adjust->ManualStart();
        analytics = std::make_unique<Analytics>(*adjust);
        firebase = std::make_shared<FirebaseWrapper>(false, *runtime);
        analytics->SetFirebase(firebase);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!firebase->Ready() && std::chrono::steady_clock::now() < deadline) {
            runtime->Step(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void AddLevelEnd(double levelTime) {
        analytics->AddEvent(Analytics::EventType::LevelEnd,
                            {Analytics::Param("level_time", levelTime),
                             Analytics::Param("avg_frame_time", 0.0167),
                             Analytics::Param("total_play_time", 1234.5 + levelTime)});
    }

    Bench::TempFolder folder{"mosquito-analytics-bench"};
    std::unique_ptr<Engine::Runtime> runtime;
    Sdk::LocalAnalyticsSdk* sdk = nullptr;
    AdjustWrapper* adjust = nullptr;
    std::unique_ptr<Analytics> analytics;
    std::shared_ptr<FirebaseWrapper> firebase;
};

// Main-thread cost per event. Every 8192 events the timer pauses while the writer catches up, so that
// memory stays bounded however many iterations the library picks.
void BM_AddEventIntoLocalSdk(benchmark::State& state) {
    ReportingChain chain;
    if (!chain.firebase->Ready()) {
        state.SkipWithError("the analytics SDK did not become ready");
        return;
    }
    const ThreadIo ioBefore = ReadThreadIo();
    const Bench::AllocationScope allocations;
    std::int64_t events = 0;
    for (auto _ : state) {
        chain.AddLevelEnd(static_cast<double>(events));
        if ((++events & 8191) == 0) {
            state.PauseTiming();
            chain.sdk->Flush();
            state.ResumeTiming();
        }
    }
    const double allocationsPerEvent = static_cast<double>(allocations.Count()) / static_cast<double>(events);
    const ThreadIo ioAfter = ReadThreadIo();
    chain.sdk->Flush();
    state.SetItemsProcessed(events);
    state.counters["allocs_per_event"] = allocationsPerEvent;
    state.counters["main_write_syscalls"] = benchmark::Counter(
        static_cast<double>(ioAfter.writes - ioBefore.writes) / static_cast<double>(events));
    state.counters["main_read_syscalls"] =
        benchmark::Counter(static_cast<double>(ioAfter.reads - ioBefore.reads) / static_cast<double>(events));
    state.counters["stored"] = static_cast<double>(chain.sdk->Counts().committed);
}
BENCHMARK(BM_AddEventIntoLocalSdk);

// The same with the writer committing alongside (no pauses): a fixed number of events.
void BM_AddEventWhileTheWriterCommits(benchmark::State& state) {
    ReportingChain chain;
    std::int64_t events = 0;
    const ThreadIo ioBefore = ReadThreadIo();
    for (auto _ : state) {
        chain.AddLevelEnd(static_cast<double>(events++));
    }
    const ThreadIo ioAfter = ReadThreadIo();
    chain.sdk->Flush();
    state.SetItemsProcessed(events);
    state.counters["main_write_syscalls"] = benchmark::Counter(
        static_cast<double>(ioAfter.writes - ioBefore.writes) / static_cast<double>(events));
}
BENCHMARK(BM_AddEventWhileTheWriterCommits)->Iterations(200000);

// The writer's own speed: 100,000 events wait (the interval and batch size hold them back), then the
// timed part is the flush that commits them, in batches of 16,384 per transaction.
void BM_WriterCommits(benchmark::State& state) {
    constexpr std::int64_t kEvents = 100000;
    ReportingChain chain({.interval = std::chrono::hours(1), .maxBatch = 16384});
    for (auto _ : state) {
        state.PauseTiming();
        for (std::int64_t i = 0; i < kEvents; ++i) {
            chain.AddLevelEnd(static_cast<double>(i));
        }
        state.ResumeTiming();
        chain.sdk->Flush();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_WriterCommits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// End to end as a burst in the game would go: log 100,000 events and wait until they are on disk.
void BM_LogAndStore(benchmark::State& state) {
    constexpr std::int64_t kEvents = 100000;
    ReportingChain chain;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < kEvents; ++i) {
            chain.AddLevelEnd(static_cast<double>(i));
        }
        chain.sdk->Flush();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_LogAndStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
