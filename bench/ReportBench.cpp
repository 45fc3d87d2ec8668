// The cost of `mosquito report` on a large store.
// Goal: a data folder of 100,000 analytics events (about 29,000 level passes with their banner and
// interstitial revenue, and a log with a resolution change per pass) gives its page in at most 2 s,
// reading the stores and writing the file included. The counter page_bytes is the page's size.

#include "app/ReportCommand.h"
#include "platform/core/Dispatcher.h"
#include "platform/core/Log.h"
#include "platform/sdk/LocalAnalyticsSdk.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempFolder.h"

namespace {

using Sdk::AnalyticsParameter;

constexpr std::int64_t kEvents = 100000;

/// Fills `folder` the way a long headless run would: analytics events and the engine log.
void BuildStore(const std::string& folder) {
    Engine::Log log;
    Engine::Dispatcher dispatcher;
    Sdk::LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = folder + "/analytics.sqlite"});
    std::ofstream logFile(folder + "/mosquito.log");
    logFile << "[Info] SystemService.ManualStart: refreshRate=60\n"
               "[Info] SetReso: 676x1500 physicalDpi=400 settingDpi=250 1080x2400 scale=0.625 shadow=2048 "
               "msaa=1 index=1 cascadeS=False\n";
    std::int64_t events = 0;
    sdk.LogEvent("qe_session_start", {AnalyticsParameter("version", std::string("0.1.0"))});
    ++events;
    double playTime = 0.0;
    for (std::int64_t pass = 0; events < kEvents; ++pass) {
        sdk.LogEvent("level_start", {AnalyticsParameter("total_play_time", playTime)});
        playTime += 10.0;
        sdk.LogEvent("level_end", {AnalyticsParameter("level_time", 10.0),
                                   AnalyticsParameter("avg_frame_time", 1.0 / 60.0),
                                   AnalyticsParameter("total_play_time", playTime)});
        events += 2;
        if (pass % 2 == 0) {
            sdk.LogEvent("qe_revenue", {AnalyticsParameter("placement", std::string("banner")),
                                        AnalyticsParameter("revenue", 0.0006)});
            ++events;
        }
        if (pass % 6 == 5) {
            sdk.LogEvent("qe_revenue", {AnalyticsParameter("placement", std::string("interstitial")),
                                        AnalyticsParameter("revenue", 0.008)});
            ++events;
        }
        logFile << "[Info] LevelEnd: t=10.000 avgFrameTime=16.67\n"
                << "[Info] TryApplyResolution: fps=60.00 dpi: 250 -> " << (pass % 2 == 0 ? "275" : "250")
                << " aa: 1 -> 1 shadow: False -> False\n";
        if (pass % 50 == 0) {
            logFile << "[Info] Interstitial Load Failed: 1 t=2\n";
        }
    }
    if (!sdk.Flush()) {
        std::fprintf(stderr, "the benchmark's store could not be written\n");
        std::exit(EXIT_FAILURE);
    }
}

void BM_Report100kEvents(benchmark::State& state) {
    Bench::TempFolder folder("mosquito-report-bench");
    BuildStore(folder.path.string());
    const std::string page = (folder.path / "report.html").string();
    std::ostringstream out;
    std::ostringstream err;
    for (auto _ : state) {
        out.str("");
        const int status =
            App::RunReportCommand({"--data-dir", folder.path.string(), "--out", page}, out, err);
        if (status != 0) {
            state.SkipWithError(("mosquito report failed: " + err.str()).c_str());
            break;
        }
    }
    state.counters["events"] = static_cast<double>(kEvents);
    state.counters["page_bytes"] = static_cast<double>(std::filesystem::file_size(page));
}
BENCHMARK(BM_Report100kEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
