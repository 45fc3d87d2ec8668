/*
 * Runs the local attribution SDK inside a test runtime whose time is stepped by hand, and checks
 * when, where and with what content its callback fires. A worker reads the install from a SQLite
 * store while the report is given as frames are stepped, so tests call Flush before stepping when
 * the moment matters. Later runs on the same path show what the store keeps between runs. The
 * calls table is read back with plain SQLite to see what was recorded.
 */
#include "platform/sdk/LocalAttributionSdk.h"

#include "platform/core/Runtime.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

namespace {

using Engine::LogType;
using Sdk::AttributionRecord;
using Sdk::LocalAttributionSdk;

// Empty text is refused explicitly, because find_first_not_of gives npos for it and it would
// otherwise pass.
bool AllOf(const std::string& text, const char* alphabet) {
    return !text.empty() && text.find_first_not_of(alphabet) == std::string::npos;
}

/// A runtime with the local attribution SDK on a store in `path`, and a record of what its callback got.
struct AttributionRun {
    // The SDK is created here but does nothing about attribution until Start is called, so a test
    // can make calls before it.
    explicit AttributionRun(const std::string& path, double delaySeconds = 3.0)
        : sdk(rt->AddSystem<LocalAttributionSdk>(
              rt->Log(), rt->Dispatcher(), rt->Time(),
              Sdk::LocalAttributionSettings{.storePath = path, .attributionDelaySeconds = delaySeconds})) {}

    // Leaving out the argument uses the default token, while passing std::nullopt starts without
    // any token.
    void Start(std::optional<std::string> appToken = "q7mz2kx9w4tb") {
        Sdk::AttributionConfig config;
        config.appToken = std::move(appToken);
        config.environment = Sdk::AttributionEnvironment::Production;
        config.needsCost = true;
        config.callbackObjectName = "CpiKit";
        // The callback keeps a pointer to this object, so the run has to stay at one address while
        // the SDK can still report. It notes the clock and the thread at the moment of the call,
        // which could not be found out afterwards.
        config.attributionChanged = [this](const AttributionRecord& record) {
            reports.push_back(record);
            reportedAt.push_back(rt->Time().RealtimeSinceStartup());
            reportedOn = std::this_thread::get_id();
        };
        sdk.Start(std::move(config));
    }

    // Must stay declared before sdk, whose initializer already uses the runtime.
    Testing::TestRuntime rt;
    LocalAttributionSdk& sdk;
    std::vector<AttributionRecord> reports;
    std::vector<double> reportedAt;
    std::thread::id reportedOn;
};

class LocalAttributionSdkTest : public testing::Test {
protected:
    Testing::TempDirectory folder;
    std::string path = folder / "attribution.sqlite";
};

TEST_F(LocalAttributionSdkTest, OrganicAttributionArrivesOnceAfterTheDelayOnTheMainThread) {
    struct Case {
        double delay;
    };
    for (const Case c : {Case{3.0}, Case{0.5}}) {
        SCOPED_TRACE("delay " + std::to_string(c.delay));
        // A folder for each case makes each run a fresh install, not a second run on the first
        // one's store.
        Testing::TempDirectory own;
        AttributionRun run(own / "attribution.sqlite", c.delay);
        run.Start();
        ASSERT_TRUE(run.sdk.Flush()) << "the install must be read before the time is stepped";
        // For a delay of 3.0 this stops at 2.9, where nothing may have come. The next step goes on
        // to 3.1, yet the report has to carry a time from 3.0 up to 3.05, so it must come from the
        // frame in which the delay ended and not from the end of the step.
        run.rt.StepSeconds(c.delay - 0.1);
        EXPECT_TRUE(run.reports.empty()) << "reported before its delay";
        run.rt.StepSeconds(0.2);
        ASSERT_EQ(run.reports.size(), 1u);
        EXPECT_GE(run.reportedAt[0], c.delay);
        EXPECT_LT(run.reportedAt[0], c.delay + 0.05);
        // The test's thread steps the runtime, so it is the main thread here; a callback made
        // straight from the worker would have another id.
        EXPECT_EQ(run.reportedOn, std::this_thread::get_id());
        run.rt.StepSeconds(5.0);
        EXPECT_EQ(run.reports.size(), 1u) << "one report per run";

        const AttributionRecord& record = run.reports[0];
        EXPECT_EQ(record.network, "Organic");
        EXPECT_EQ(record.trackerName, "Organic");
        // Both are optional and are dereferenced below, so the test has to stop here if either is
        // empty.
        ASSERT_TRUE(record.trackerToken && record.adid);
        EXPECT_EQ(record.trackerToken->size(), 6u);
        EXPECT_TRUE(AllOf(*record.trackerToken, "abcdefghijklmnopqrstuvwxyz0123456789"))
            << *record.trackerToken;
        EXPECT_EQ(record.adid->size(), 32u);
        EXPECT_TRUE(AllOf(*record.adid, "0123456789abcdef")) << *record.adid;
        // Each optional counts as true when it holds a value, so one filled field is enough to
        // fail the check.
        EXPECT_FALSE(record.campaign || record.adgroup || record.creative || record.clickLabel);
        EXPECT_FALSE(record.costType || record.costAmount || record.costCurrency)
            << "an organic install has no cost";
        EXPECT_EQ(run.rt.CountLines(LogType::Error), 0);
        EXPECT_EQ(run.rt.CountLines(LogType::Warning), 0);
    }
}

TEST_F(LocalAttributionSdkTest, SameInstallReportsTheSameAttributionOnEveryRunAndAnotherInstallItsOwn) {
    std::vector<AttributionRecord> reports;
    // The first path comes twice, which makes the second run a later start of the same install;
    // the third path is an install of its own. Each run is destroyed at the end of its pass,
    // before the next one opens a store.
    for (const std::string& store :
         std::vector<std::string>{path, path, folder / "other/attribution.sqlite"}) {
        AttributionRun run(store);
        run.Start();
        ASSERT_TRUE(run.sdk.Flush());
        run.rt.StepSeconds(3.1);
        ASSERT_EQ(run.reports.size(), 1u);
        reports.push_back(run.reports[0]);
    }
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_NE(reports[0].adid, reports[2].adid);
    EXPECT_EQ(reports[0].trackerToken, reports[2].trackerToken)
        << "installs of one app share the organic tracker";
}

TEST_F(LocalAttributionSdkTest, AttributionWaitsForTheInstallWhenTheDelayHasPassed) {
    AttributionRun run(path, 0.0);
    // With a delay of 0 the report is due at once, and only reading the install can hold it back.
    // Depending on the worker, it comes during the StepSeconds call or in the single Step after
    // Flush; the count must be 1 either way.
    run.Start();
    // However far the game gets before the worker has read the install, the report comes once it has.
    run.rt.StepSeconds(1.0);
    ASSERT_TRUE(run.sdk.Flush());
    run.rt.Step();
    EXPECT_EQ(run.reports.size(), 1u);
    EXPECT_TRUE(run.sdk.AttributionReported());
}

TEST_F(LocalAttributionSdkTest, OnGameTimeTheAttributionComesInTheFrameTheDelayEnds) {
    // Built without AttributionRun, which has no way to set answerClock.
    Testing::TestRuntime rt;
    std::vector<double> reportedAt;
    auto& sdk = rt->AddSystem<LocalAttributionSdk>(
        rt->Log(), rt->Dispatcher(), rt->Time(),
        Sdk::LocalAttributionSettings{
            .storePath = path, .attributionDelaySeconds = 0.5, .answerClock = Sdk::AnswerClock::GameTime});
    Sdk::AttributionConfig config;
    config.appToken = "q7mz2kx9w4tb";
    config.attributionChanged = [&](const AttributionRecord&) {
        reportedAt.push_back(rt->Time().UnscaledTime());
    };
    sdk.Start(std::move(config));
    // Three frames of 0.125 reach 0.375, short of the 0.5 delay, and the fourth reaches it. These
    // numbers are exact in binary, so the time can be compared with EXPECT_EQ.
    rt.StepFrames(3, 0.125);
    EXPECT_TRUE(reportedAt.empty());
    rt.Step(0.125); // the frame waits for the install to be read, however slow the disk
    ASSERT_EQ(reportedAt.size(), 1u);
    EXPECT_EQ(reportedAt[0], 0.5);
}

/// The calls table as text rows "kind|token|revenue|currency|source|network|ad_unit|placement|params".
std::vector<std::string> RecordedCalls(const std::string& path) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // Opened read-only so that a store that was never written is a failure and not a new empty
    // file. SQLite can hand out a connection even when opening fails, so it is closed on that path
    // as well.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* query = nullptr;
    // The rows follow this column list, including environment, needs_cost and callback_object
    // after the token. If the statement cannot be prepared, query stays null, the loop ends at
    // once and the comparison fails on an empty list.
    sqlite3_prepare_v2(
        db,
        "SELECT kind, token, environment, needs_cost, callback_object, revenue, currency, source,"
        " network, ad_unit, placement, callback_params FROM calls ORDER BY id",
        -1, &query, nullptr);
    while (sqlite3_step(query) == SQLITE_ROW) {
        std::string row;
        // The bound has to match the number of selected columns.
        for (int column = 0; column < 12; ++column) {
            // SQLite gives a null pointer for an SQL NULL and converts numbers to text, so a
            // revenue of 1.5 reads "1.5". The text lasts only until the next step, so it is copied
            // into the row at once.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, column));
            row += column > 0 ? "|" : "";
            row += text != nullptr ? text : "NULL";
        }
        rows.push_back(row);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rows;
}

TEST_F(LocalAttributionSdkTest, EveryCallIsRecordedAndMisuseIsWarnedAboutNotRefused) {
    {
        AttributionRun run(path);
        run.sdk.CheckForNewAttStatus(); // before the start
        run.Start(std::nullopt);
        Sdk::AttributionEvent purchase(std::string("abc123"));
        purchase.SetRevenue(1.5, "JPY");
        // Both kinds of quotes are in the value: the expected row has the double quotes escaped as
        // JSON and the single quote unchanged.
        purchase.AddCallbackParameter("level_name", "it's \"1\"");
        run.sdk.TrackEvent(purchase);
        run.sdk.TrackEvent(Sdk::AttributionEvent(std::nullopt));
        Sdk::AdRevenueRecord revenue("applovin_max_sdk");
        revenue.SetRevenue(0.002, "USD");
        revenue.network = "LocalNetwork";
        revenue.adUnit = "3f9c2a7b1e8d4c60";
        // This has to come back as plain text in the placement column; pasted into a statement,
        // its quote would end the string early.
        revenue.placement = "'); DROP TABLE calls; --";
        run.sdk.TrackAdRevenue(revenue);
        // The second start earns a warning but is still recorded as the last row, and it must not
        // lead to a second report.
        run.Start(std::string("second"));
        ASSERT_TRUE(run.sdk.Flush());

        EXPECT_EQ(run.rt.CountLines(LogType::Warning, "before Start"), 1);
        EXPECT_EQ(run.rt.CountLines(LogType::Warning, "without an app token"), 1);
        EXPECT_EQ(run.rt.CountLines(LogType::Warning, "without a token"), 1);
        EXPECT_EQ(run.rt.CountLines(LogType::Warning, "called again"), 1);
        EXPECT_EQ(run.rt.CountLines(LogType::Error), 0);

        run.rt.StepSeconds(3.1);
        EXPECT_EQ(run.reports.size(), 1u) << "a start without a token still reports the install";
    }
    // Rows are in the order of the calls, starting with the status check made before Start. Values
    // a call does not have must be NULL, not empty text.
    const std::vector<std::string> expected = {
        "att_status_check|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
        "start|NULL|production|1|CpiKit|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
        R"(event|abc123|NULL|NULL|NULL|1.5|JPY|NULL|NULL|NULL|NULL|[["level_name","it's \"1\""]])",
        "event|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
        "ad_revenue|NULL|NULL|NULL|NULL|0.002|USD|applovin_max_sdk|LocalNetwork|3f9c2a7b1e8d4c60|'); DROP "
        "TABLE "
        "calls; --|NULL",
        "start|second|production|1|CpiKit|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
    };
    EXPECT_EQ(RecordedCalls(path), expected);
}

TEST_F(LocalAttributionSdkTest, UnusableStoreIsReportedAndTheInstallIsStillAttributed) {
    // "blocker" is a regular file, so no store can be created beneath it as if it were a folder.
    // The temporary stream closes at the end of the statement, before the SDK looks at the path.
    std::ofstream(folder / "blocker") << "x";
    AttributionRun run(folder / "blocker/attribution.sqlite");
    run.Start();
    run.sdk.TrackEvent(Sdk::AttributionEvent(std::string("abc123")));
    EXPECT_FALSE(run.sdk.Flush());
    run.rt.StepSeconds(3.1);
    // Start, the event and Flush all meet the same unusable store, yet one error is expected.
    EXPECT_EQ(run.rt.CountLines(LogType::Error, "blocker"), 1) << "the failure names the store";
    ASSERT_EQ(run.reports.size(), 1u);
    EXPECT_EQ(run.reports[0].network, "Organic");
}

TEST_F(LocalAttributionSdkTest, DamagedStoreIsMovedAsideAndTheNewInstallKeepsItsIdOnLaterRuns) {
    // The file does not begin with SQLite's header, so it cannot be opened as a database.
    std::ofstream(path, std::ios::binary) << std::string(8192, '\x5a') << "not a database";
    std::vector<std::string> ids;
    for (int runIndex = 0; runIndex < 2; ++runIndex) {
        AttributionRun run(path);
        run.Start();
        ASSERT_TRUE(run.sdk.Flush());
        run.rt.StepSeconds(3.1);
        ASSERT_EQ(run.reports.size(), 1u);
        ids.push_back(run.reports[0].adid.value_or(""));
        // The first run replaces the damaged file and says so; the second finds the new store and
        // must be silent.
        EXPECT_EQ(run.rt.CountLines(LogType::Error, "moved it aside"), runIndex == 0 ? 1 : 0);
    }
    EXPECT_EQ(ids[0], ids[1]) << "the install keeps its id once the damaged store is replaced";
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        aside += entry.path().filename().string().starts_with("attribution.sqlite.corrupt-") ? 1 : 0;
    }
    // Two files here would mean that the second run had moved the good store aside as well.
    EXPECT_EQ(aside, 1);
}

} // namespace
