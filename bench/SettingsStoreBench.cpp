// The cost of the settings store's explicit flush: the game saves the level index and its JSON
// records at the end of every level, with full durability (WAL, synchronous=FULL, one fsync per
// save). Goal: a median Save() of a few changed entries within 1 ms.

#include "platform/core/Log.h"
#include "platform/core/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/TempFolder.h"

namespace {

/// About the size of the game's save record.
std::string SaveRecord(int levelIndex) {
    return R"({"firstOpenTime":"1/2/2024 3:04:05 PM","installTimestamp":1704207845,"totalPlayTime":)" +
           std::to_string(levelIndex * 31) + R"(.5,"levelIndex":)" + std::to_string(levelIndex) +
           R"(,"urpDpi":250.0,"msaa":1,"shadowCascadeEnabled":false,"testGroupValues":["A","B","A"],)"
           R"("vibrationEnabled":true,"soundEnabled":true,"interstitialCount":)" +
           std::to_string(levelIndex / 2) + "}";
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0.0;
    }
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index), values.end());
    return values[index];
}

// One end-of-level save: the level index, the save record and a float, then Save(). The counters
// give the distribution of the Save() calls alone, in milliseconds.
void BM_SaveThreeChangedEntries(benchmark::State& state) {
    const Bench::TempFolder folder("mosquito-settings-bench");
    Engine::Log log;
    Engine::SettingsStore store = Engine::SettingsStore::Open((folder.path / "settings.db").string(), log);
    if (!store.Persistent()) {
        state.SkipWithError("the store did not open on disk");
        return;
    }
    std::vector<double> saveMs;
    int level = 0;
    for (auto _ : state) {
        ++level;
        store.SetInt("levelIndex", level);
        store.SetString("Quelt.HyperCasual.SystemService.SaveData", SaveRecord(level));
        store.SetFloat("totalPlayTime", static_cast<float>(level) * 31.5f);
        const auto start = std::chrono::steady_clock::now();
        const Engine::Result<void> saved = store.Save();
        saveMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!saved) {
            state.SkipWithError(saved.ErrorMessage().c_str());
            break;
        }
    }
    state.counters["save_median_ms"] = Percentile(saveMs, 0.5);
    state.counters["save_p90_ms"] = Percentile(saveMs, 0.9);
    state.counters["save_max_ms"] = Percentile(saveMs, 1.0);
}
BENCHMARK(BM_SaveThreeChangedEntries)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The floor under any durable save on this machine: one 4 KB write and one flush to the device.
// A Save() costs one such flush plus SQLite's work, so compare the two figures.
void BM_DiskFlushFloor(benchmark::State& state) {
    const Bench::TempFolder folder("mosquito-settings-bench");
    const std::string path = (folder.path / "flush").string();
    const int fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0) {
        state.SkipWithError("cannot create the probe file");
        return;
    }
    const std::string page(4096, 'x');
    off_t offset = 0;
    for (auto _ : state) {
        if (::pwrite(fd, page.data(), page.size(), offset) != static_cast<ssize_t>(page.size()) ||
            ::fdatasync(fd) != 0) {
            state.SkipWithError("write or flush failed");
            break;
        }
        offset = (offset + 4096) % (1 << 20);
    }
    ::close(fd);
}
BENCHMARK(BM_DiskFlushFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// A save with nothing changed must not touch the disk at all.
void BM_SaveNothingChanged(benchmark::State& state) {
    const Bench::TempFolder folder("mosquito-settings-bench");
    Engine::Log log;
    Engine::SettingsStore store = Engine::SettingsStore::Open((folder.path / "settings.db").string(), log);
    store.SetInt("levelIndex", 1);
    (void)store.Save();
    for (auto _ : state) {
        Engine::Result<void> saved = store.Save();
        benchmark::DoNotOptimize(saved);
    }
}
BENCHMARK(BM_SaveNothingChanged);

} // namespace

BENCHMARK_MAIN();
