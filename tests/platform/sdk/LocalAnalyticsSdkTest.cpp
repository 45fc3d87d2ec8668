/*
 * Drives the analytics SDK against real SQLite files in temporary folders, then checks the outcome
 * through separate connections and through the log. The test thread plays the main thread: check
 * answers reach it when it pumps the dispatcher or steps a runtime's frames. Logged events go to
 * the store in batches, so a test calls Flush or Shutdown, or lets the SDK object go out of scope,
 * before it reads them back. The fixture's log sorts messages into error and warning lists, whose
 * sizes show that a problem is reported once and not per event. Tables of bad stores feed the
 * loops that cover recovery and refusal.
 */
#include "platform/sdk/LocalAnalyticsSdk.h"

#include "platform/core/Dispatcher.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/LocalAnalyticsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDirectory.h"
#include "support/TestRuntime.h"

namespace {

namespace fs = std::filesystem;
using Engine::LogType;
using Sdk::AnalyticsParameter;
using Sdk::DependencyStatus;
using Sdk::LocalAnalyticsSdk;
using Sdk::LocalAnalyticsStore;

// Opens at the end so that tellg gives the size. A file that can't be opened gives -1, which is
// clamped to 0, so the result is an empty string and not a huge allocation.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Replaces the whole content. The stream closes on return, so a reader that opens the path next
// finds the bytes there.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Works on a connection of its own, beside any the SDK holds, and may be given several statements
// in one string. It returns void because ASSERT_EQ needs that; a failed assertion leaves only this
// helper, not the calling test.
void RunSql(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The store's writer may be retrying a batch, holding the write lock for a moment: wait for it.
    sqlite3_busy_timeout(db, 10000);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "") << " in " << sql;
    // The message belongs to SQLite's allocator, so it is released here; after a success the
    // pointer is still null, which sqlite3_free accepts.
    sqlite3_free(error);
    sqlite3_close(db);
}

/// Equal as stored values: doubles bit for bit (so NaN equals NaN and -0 differs from 0).
bool SameParameter(const AnalyticsParameter& a, const AnalyticsParameter& b) {
    // The type counts as well as the value: an integer 5 and a double 5.0 have different variant
    // indexes and so are not equal.
    if (a.name != b.name || a.value.index() != b.value.index()) {
        return false;
    }
    if (const double* x = std::get_if<double>(&a.value)) {
        // std::get can't throw here, since the index comparison above has shown that both sides
        // hold a double.
        const double y = std::get<double>(b.value);
        // With == alone, NaN would never match itself and -0.0 would match 0.0. The isnan pair
        // also accepts two NaNs whose bits differ.
        return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(y) ||
               (std::isnan(*x) && std::isnan(y));
    }
    return a.value == b.value;
}

/// A log and a dispatcher that the test pumps as the main thread, and a fresh folder for the store.
class LocalAnalyticsSdkTest : public testing::Test {
protected:
    // The subscriber captures the fixture, and the tests count and index what it collects.
    // Messages of other types are ignored.
    void SetUp() override {
        log.Subscribe([this](const std::string& text, const std::string&, LogType type) {
            if (type == LogType::Error) {
                errors.push_back(text);
            } else if (type == LogType::Warning) {
                warnings.push_back(text);
            }
        });
    }

    /// Runs the dispatcher until `done` holds; false after 10 s.
    bool PumpUntil(const std::function<bool()>& done) {
        // The condition is tested before each pump, so one that already holds returns at once. It
        // may run many times, so one with side effects, such as a Flush call, must bear being
        // repeated.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            dispatcher.RunPending();
            // Yields to the background work between pumps instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Starts a check and pumps until its callback has filled the result. A timeout is recorded as
    // a test failure and gives an empty optional.
    std::optional<Sdk::DependencyCheckResult> CheckAndWait(LocalAnalyticsSdk& sdk) {
        std::optional<Sdk::DependencyCheckResult> result;
        sdk.CheckAndFixDependenciesAsync([&result](const Sdk::DependencyCheckResult& r) { result = r; });
        if (!PumpUntil([&] { return result.has_value(); })) {
            ADD_FAILURE() << "the dependency check never completed";
        }
        return result;
    }

    // Reads through a second, read-only connection, so it sees what has been committed to the file
    // and nothing still waiting in the SDK. A failure to open or read fails the test and gives an
    // empty list.
    std::vector<Sdk::StoredEvent> StoredEvents() {
        Engine::Result<LocalAnalyticsStore> store = LocalAnalyticsStore::OpenReadOnly(path);
        if (!store) {
            ADD_FAILURE() << store.ErrorMessage();
            return {};
        }
        Engine::Result<std::vector<Sdk::StoredEvent>> events = store->ReadEvents();
        if (!events) {
            ADD_FAILURE() << events.ErrorMessage();
            return {};
        }
        return *events;
    }

    // Must stay ahead of path, which is built from it. Being first, it is also destroyed last,
    // after the other members.
    Testing::TempDirectory folder;
    std::string path = folder / "analytics.sqlite";
    Engine::Log log;
    Engine::Dispatcher dispatcher;
    // In order of arrival; tests rely on the positions, and clear the list when they run several
    // cases against the one log.
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

TEST_F(LocalAnalyticsSdkTest, CheckCompletesLaterOnTheMainThreadAndOpensTheStore) {
    LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = path});
    std::optional<Sdk::DependencyCheckResult> result;
    std::thread::id ranOn;
    sdk.CheckAndFixDependenciesAsync([&](const Sdk::DependencyCheckResult& r) {
        result = r;
        ranOn = std::this_thread::get_id();
    });
    // Nothing has pumped the dispatcher yet, so a value here could only have been set from inside
    // the call.
    EXPECT_FALSE(result.has_value()) << "the completion must not run inside the call";
    ASSERT_TRUE(PumpUntil([&] { return result.has_value(); }));
    // The callback noted its thread; it must be the one that pumps, not the one that opened the
    // store.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    ASSERT_TRUE(result->Ok());
    EXPECT_EQ(result->Value(), DependencyStatus::Available);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(sdk.SessionId().has_value());

    // A check after the store is open completes the same way, through the dispatcher.
    bool second = false;
    sdk.CheckAndFixDependenciesAsync([&](const Sdk::DependencyCheckResult& r) { second = r.Ok(); });
    EXPECT_FALSE(second);
    EXPECT_TRUE(PumpUntil([&] { return second; }));
    // The streamed message is evaluated only when the expectation fails, which is when the list
    // has a front element.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(LocalAnalyticsSdkTest, ParametersKeepTheirTypesAndValuesAndEventsSurviveARestart) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Values that a careless round trip would change: the integer limits, a whole double that
    // could return as an integer, signed zero, non-finite numbers, quotes that would break pasted
    // SQL, and multi-byte text. The "nul" entry gives its length, 3 + 1 + 6 = 10, because a plain
    // literal would end at the embedded zero.
    const std::vector<AnalyticsParameter> logged = {
        {"zero", std::int64_t{0}},
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"max", std::numeric_limits<std::int64_t>::max()},
        {"tenth", 0.1},
        {"negative_zero", -0.0},
        {"whole_double", 5.0},
        {"huge", 1e300},
        {"infinity", -infinity},
        {"nan", nan},
        {"empty", std::string()},
        {"quote", std::string("it's '); DROP TABLE events; --")},
        {"unicode", std::string("\xe8\x9a\x8a \xf0\x9f\xa6\x9f")},
        {"control", std::string("line\nbreak\ttab")},
        {"nul", std::string("nul\0inside", 10)},
        {"long", std::string(10000, 'x')},
    };
    const std::int64_t before = Sdk::UnixMicrosecondsNow();
    std::optional<std::int64_t> firstSession;
    {
        // No check in this run: the first LogEvent opens the store by itself.
        LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = path});
        Sdk::AnalyticsSdk::Parameters parameters;
        // Copies the 15 values and slips one empty entry in after index 2, so 16 go in and 15 must
        // come out, with those after the gap still in order.
        for (std::size_t i = 0; i < logged.size(); ++i) {
            parameters.emplace_back(logged[i]);
            if (i == 2) {
                parameters.emplace_back(std::nullopt); // a parameter the caller could not build
            }
        }
        sdk.LogEvent("typed", std::move(parameters));
        sdk.LogEvent("no_parameters");
        ASSERT_TRUE(sdk.Flush());
        // Read while the object lives, to compare with the session stored beside its events.
        firstSession = sdk.SessionId();
    }
    // Taken after the first SDK is gone and before the second exists, so it divides the time
    // stamps of the two runs.
    const std::int64_t between = Sdk::UnixMicrosecondsNow();
    {
        LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = path});
        ASSERT_EQ(CheckAndWait(sdk)->Value(), DependencyStatus::Available);
        // No Flush follows: the destructor at the end of this scope has to store the event, or the
        // count of 3 below fails.
        sdk.LogEvent("second_run", {AnalyticsParameter("run", std::int64_t{2})});
    }

    const std::vector<Sdk::StoredEvent> events = StoredEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "typed");
    ASSERT_EQ(events[0].parameters.size(), logged.size()) << "only the missing entry is left out";
    for (std::size_t i = 0; i < logged.size(); ++i) {
        EXPECT_TRUE(SameParameter(events[0].parameters[i], logged[i])) << "parameter " << logged[i].name;
    }
    EXPECT_EQ(events[1].name, "no_parameters");
    EXPECT_TRUE(events[1].parameters.empty());
    EXPECT_EQ(events[2].name, "second_run");

    // Compares with an optional, so a session id that was never set fails here too.
    EXPECT_EQ(events[0].session, firstSession);
    EXPECT_EQ(events[1].session, events[0].session);
    EXPECT_NE(events[2].session, events[0].session) << "a new SDK object is a new session";
    // Ids go on rising across the restart, so they give the order of events over several runs.
    EXPECT_LT(events[0].id, events[1].id);
    EXPECT_LT(events[1].id, events[2].id);
    EXPECT_GE(events[0].timeUs, before);
    // The bounds allow equality because two readings of the clock may fall in the same
    // microsecond.
    EXPECT_LE(events[1].timeUs, between);
    EXPECT_GE(events[2].timeUs, between);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The store keeps a history and not just the latest value: setting test_group_0 to A and later to
// B must leave two rows, with the other property between them.
TEST_F(LocalAnalyticsSdkTest, UserPropertyChangesAreKeptInOrder) {
    {
        LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = path});
        sdk.SetUserProperty("test_group_0", "A");
        sdk.SetUserProperty("test_group_1", "it's");
        sdk.SetUserProperty("test_group_0", "B");
    }
    Engine::Result<LocalAnalyticsStore> store = LocalAnalyticsStore::OpenReadOnly(path);
    ASSERT_TRUE(store) << store.ErrorMessage();
    Engine::Result<std::vector<Sdk::StoredUserProperty>> properties = store->ReadUserProperties();
    ASSERT_TRUE(properties) << properties.ErrorMessage();
    ASSERT_EQ(properties->size(), 3u);
    const std::pair<std::string, std::string> expected[] = {
        {"test_group_0", "A"}, {"test_group_1", "it's"}, {"test_group_0", "B"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*properties)[i].name, expected[i].first);
        EXPECT_EQ((*properties)[i].value, expected[i].second);
        EXPECT_GT((*properties)[i].session, 0);
    }
}

TEST_F(LocalAnalyticsSdkTest, ShutdownStoresEverythingAtOnceAndRefusesLaterEvents) {
    // With an hour between timed writes, the writer's interval can't pass during the test, so the
    // events can only arrive through Shutdown.
    LocalAnalyticsSdk sdk(log, dispatcher,
                          {.storePath = path, .writer = {.interval = std::chrono::hours(1)}});
    for (std::int64_t i = 0; i < 1000; ++i) {
        sdk.LogEvent("burst", {AnalyticsParameter("seq", i)});
    }
    sdk.Shutdown();
    const std::vector<Sdk::StoredEvent> events = StoredEvents();
    ASSERT_EQ(events.size(), 1000u)
        << "everything waiting must be committed at shutdown, not after the interval";
    // The sequence number must equal the position, which shows that no event was lost, doubled or
    // reordered. ASSERT stops at the first mismatch instead of printing up to 1000 of them.
    for (std::int64_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(std::get<std::int64_t>(events[static_cast<std::size_t>(i)].parameters.at(0).value), i);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();

    sdk.LogEvent("late");
    sdk.LogEvent("later");
    ASSERT_EQ(errors.size(), 1u) << "a refused event is reported once, not per event";
    // The single report names the event that was refused first; "later" adds nothing to the list.
    EXPECT_NE(errors[0].find("\"late\""), std::string::npos) << errors[0];
    EXPECT_EQ(StoredEvents().size(), 1000u);
}

TEST_F(LocalAnalyticsSdkTest, FailedInsertRollsItsBatchBackAndTheRetryStoresItOnce) {
    LocalAnalyticsSdk sdk(log, dispatcher,
                          {.storePath = path, .writer = {.interval = std::chrono::milliseconds(1)}});
    sdk.LogEvent("first");
    // Puts the tables in place, since the trigger made next refers to event_params, and leaves one
    // committed event that the failed batch must not disturb.
    ASSERT_TRUE(sdk.Flush());
    // Parameters are refused while the poison table holds a row: the event's own row goes in, its
    // parameter fails, so the batch fails halfway through its transaction.
    RunSql(path, "CREATE TABLE poison(x); INSERT INTO poison VALUES(1);"
                 "CREATE TRIGGER refuse BEFORE INSERT ON event_params WHEN (SELECT count(*) FROM poison) > 0 "
                 "BEGIN SELECT RAISE(ABORT, 'poisoned'); END;");
    sdk.LogEvent("second", {AnalyticsParameter("seq", std::int64_t{2})});
    // The trigger aborts the parameter's insert, so the flush has to admit that the event isn't
    // stored.
    EXPECT_FALSE(sdk.Flush());
    std::vector<Sdk::StoredEvent> events = StoredEvents();
    ASSERT_EQ(events.size(), 1u) << "half a batch must not reach the store";

    // Only a rolled-back transaction lets another connection write, and the retry start afresh.
    RunSql(path, "DELETE FROM poison");
    // The first flushes may still meet the failure, so it is asked again until one succeeds. The
    // event isn't logged a second time; it must have been kept for the retry.
    ASSERT_TRUE(PumpUntil([&] { return sdk.Flush(); }));
    sdk.Shutdown();
    events = StoredEvents();
    // Exactly 2: a batch lost on failure would leave 1, and one stored again by a further retry
    // would give 3.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].name, "second");
    ASSERT_EQ(events[1].parameters.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(events[1].parameters[0].value), 2);
}

TEST_F(LocalAnalyticsSdkTest, BelowTheFreeSpaceFloorEventsAreDroppedCountedAndReported) {
    // A floor above any disk's free space: the store must not grow at all.
    LocalAnalyticsSdk sdk(log, dispatcher,
                          {.storePath = path,
                           .writer = {.interval = std::chrono::milliseconds(1)},
                           .minFreeDiskBytes = std::numeric_limits<std::uint64_t>::max()});
    for (std::int64_t i = 0; i < 20; ++i) {
        sdk.LogEvent("dropped", {AnalyticsParameter("seq", i)});
    }
    EXPECT_FALSE(sdk.Flush());
    sdk.Shutdown();
    // Delivers whatever was posted to the dispatcher, so that the errors counted below are
    // complete.
    dispatcher.RunPending();
    // The read-only open must succeed here as well, so the floor keeps out the events but not the
    // creation of the store itself.
    EXPECT_TRUE(StoredEvents().empty());
    EXPECT_EQ(sdk.Counts().dropped, 20u);
    ASSERT_EQ(errors.size(), 2u) << "the spell once, the count at shutdown";
    // Joined so that the two messages may come in either order.
    const std::string both = errors[0] + "\n" + errors[1];
    EXPECT_NE(both.find("nearly full"), std::string::npos) << both;
    // Dropped events against logged ones: all 20 of the loop's events.
    EXPECT_NE(both.find("20 of 20"), std::string::npos) << both;
}

// An empty name is odd but not refused: the event is kept under that name, and the caller is told
// by one warning.
TEST_F(LocalAnalyticsSdkTest, EmptyEventNameIsStoredWithAWarning) {
    {
        LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = path});
        sdk.LogEvent("");
    }
    const std::vector<Sdk::StoredEvent> events = StoredEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "");
    EXPECT_EQ(warnings.size(), 1u);
}

// One case of a store that the SDK must neither use nor replace. The returned path need not exist,
// and status is the answer the check must give for it.
struct UnusableStore {
    const char* name;
    /// Makes the bad file (or blocker) and returns the store path to use.
    std::function<std::string(const fs::path& folder)> make;
    DependencyStatus status;
};

// Stores that are refused and left alone: moving them aside would not help (the folder) or would
// lose what a newer program needs.
const UnusableStore kUnusableStores[] = {
    {"a file where the folder should be",
     [](const fs::path& folder) {
         // The store's path then runs through a regular file, so neither the folder nor the
         // database can be created.
         WriteFile(folder / "blocker", "x");
         return (folder / "blocker" / "analytics.sqlite").string();
     },
     DependencyStatus::UnavailableOther},
    {"a store of a newer program",
     [](const fs::path& folder) {
         // A sound database whose only fault is its version: the case needs 9 to stay above the
         // schema version that the store supports.
         RunSql(folder / "analytics.sqlite", "CREATE TABLE future(x); PRAGMA user_version = 9;");
         return (folder / "analytics.sqlite").string();
     },
     DependencyStatus::UnavailableUpdateRequired},
};

/// A working analytics store with `events` events, whose pages after the first two are then
/// overwritten with noise: SQLite opens it, but its tables are damaged.
void MakeDamagedStore(const fs::path& path, int events) {
    {
        // A log and a dispatcher of its own, so that nothing said while the store is built reaches
        // the fixture's lists.
        Engine::Log quiet;
        Engine::Dispatcher pump;
        LocalAnalyticsSdk sdk(quiet, pump, {.storePath = path.string()});
        // Each event carries 200 characters, so the 400 asked for below hold 80,000 bytes of text,
        // well over the 16,384 checked further down.
        for (int i = 0; i < events; ++i) {
            sdk.LogEvent("filler", {AnalyticsParameter("text", std::string(200, 'a'))});
        }
        ASSERT_TRUE(sdk.Flush());
    }
    std::string bytes = ReadFile(path);
    // Makes sure that there are pages to damage; with a tiny file the loop would change little and
    // the case would prove nothing.
    ASSERT_GT(bytes.size(), 4u * 4096u);
    // Starts at byte 8192, leaving two pages of 4096 intact. The noise depends only on the
    // position, so each run makes the same damage: byte 8192 becomes 243 and byte 8193 becomes
    // 130.
    for (std::size_t i = 2 * 4096; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 7919u) % 251u);
    }
    WriteFile(path, bytes);
}

// One case of a file that the SDK must move aside and replace; make writes it at the given path.
struct DamagedStore {
    const char* name;
    std::function<void(const fs::path& path)> make;
};

const DamagedStore kDamagedStores[] = {
    {"bytes that are not a database",
     [](const fs::path& path) { WriteFile(path, std::string(8192, '\x5a') + "not a database"); }},
    {"another program's database",
     [](const fs::path& path) {
         // A healthy SQLite file that has an events table with a single column x, so it has to be
         // turned down for its layout and not for damage.
         RunSql(path, "CREATE TABLE events(x); INSERT INTO events VALUES('theirs');");
     }},
    {"a store with damaged pages", [](const fs::path& path) { MakeDamagedStore(path, 400); }},
};

TEST_F(LocalAnalyticsSdkTest, DamagedStoreIsMovedAsideAndAFreshOneKeepsTheEvents) {
    for (const DamagedStore& bad : kDamagedStores) {
        SCOPED_TRACE(bad.name);
        // A folder for each case, so the search for moved files can't find those of the case
        // before.
        Testing::TempDirectory own;
        const fs::path storePath = own.Path() / "analytics.sqlite";
        bad.make(storePath);
        // Must be read before the SDK starts, since opening the store moves this file away.
        const std::string original = ReadFile(storePath);
        errors.clear();
        {
            LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = storePath.string()});
            const std::optional<Sdk::DependencyCheckResult> result = CheckAndWait(sdk);
            ASSERT_TRUE(result && result->Ok());
            // A store that could be replaced counts as available; the trouble shows only in the
            // log.
            EXPECT_EQ(result->Value(), DependencyStatus::Available)
                << Sdk::DependencyStatusName(result->Value());
            sdk.LogEvent("kept");
            ASSERT_TRUE(sdk.Flush());
            // Gives the report time to arrive. The result is ignored because the count below fails
            // if it never came.
            PumpUntil([&] { return !errors.empty(); });
        }
        ASSERT_EQ(errors.size(), 1u) << "the move is reported once";
        EXPECT_NE(errors[0].find("moved it aside"), std::string::npos) << errors[0];

        // The bad file is kept whole beside the fresh store.
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(own.Path())) {
            const std::string name = entry.path().filename().string();
            // SQLite's -wal and -shm companions may share the prefix when moved along, so they are
            // left out to count the database file alone.
            if (name.starts_with("analytics.sqlite.corrupt-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm")) {
                aside.push_back(entry.path());
            }
        }
        ASSERT_EQ(aside.size(), 1u);
        // Byte for byte, so whatever could still be rescued from the old file is there.
        EXPECT_EQ(ReadFile(aside[0]), original);
        Engine::Result<LocalAnalyticsStore> fresh = LocalAnalyticsStore::OpenReadOnly(storePath.string());
        ASSERT_TRUE(fresh) << fresh.ErrorMessage();
        const auto events = fresh->ReadEvents();
        ASSERT_TRUE(events && events->size() == 1u);
        EXPECT_EQ((*events)[0].name, "kept");

        // The next run finds a healthy store and says nothing.
        errors.clear();
        // A second SDK on the same path, as after a restart; it must accept the replacement and
        // not move that aside too.
        LocalAnalyticsSdk again(log, dispatcher, {.storePath = storePath.string()});
        EXPECT_EQ(CheckAndWait(again)->Value(), DependencyStatus::Available);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

TEST_F(LocalAnalyticsSdkTest, UnusableStoreFailsTheCheckReportsItAndLeavesTheFileAsItWas) {
    for (const UnusableStore& bad : kUnusableStores) {
        SCOPED_TRACE(bad.name);
        Testing::TempDirectory own;
        errors.clear();
        const std::string storePath = bad.make(own.Path());
        // False in the blocker case, where nothing exists at the store path; the comparison of
        // contents at the end is then skipped.
        const bool isFile = fs::is_regular_file(storePath);
        const std::string original = isFile ? ReadFile(storePath) : std::string();
        {
            LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = storePath});
            const std::optional<Sdk::DependencyCheckResult> result = CheckAndWait(sdk);
            // The check itself succeeds, and its value carries the reason why the store can't be
            // used.
            ASSERT_TRUE(result && result->Ok());
            EXPECT_EQ(result->Value(), bad.status) << Sdk::DependencyStatusName(result->Value());
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(storePath), std::string::npos) << errors[0];
            EXPECT_FALSE(sdk.SessionId().has_value());

            sdk.LogEvent("lost");
            sdk.LogEvent("also_lost");
            // One error for the store and one for the first refused event; "also_lost" must add
            // none.
            EXPECT_EQ(errors.size(), 2u) << "the first refused event is reported";
        }
        // The third comes from the destructor at the end of the scope above, so the count is valid
        // only after it.
        ASSERT_EQ(errors.size(), 3u) << "the losses are counted at shutdown";
        EXPECT_NE(errors[2].find("2 of 2"), std::string::npos) << errors[2];
        if (isFile) {
            EXPECT_EQ(ReadFile(storePath), original) << "a refused store must not be changed";
        }
    }
}

// The setting changes only what the check answers: the caller hears "disabled" while the event it
// then logs is still written to the file.
TEST_F(LocalAnalyticsSdkTest, ReportedStatusSettingPlaysAnUnavailableSdkOverAWorkingStore) {
    LocalAnalyticsSdk sdk(log, dispatcher,
                          {.storePath = path, .reportedStatus = DependencyStatus::UnavailableDisabled});
    EXPECT_EQ(CheckAndWait(sdk)->Value(), DependencyStatus::UnavailableDisabled);
    sdk.LogEvent("still_kept");
    ASSERT_TRUE(sdk.Flush());
    EXPECT_EQ(StoredEvents().size(), 1u);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(LocalAnalyticsSdkTest, InMemoryStoreWorksWithoutAFile) {
    // The settings name no store path, which makes the SDK keep its store in memory.
    LocalAnalyticsSdk sdk(log, dispatcher, {});
    EXPECT_EQ(CheckAndWait(sdk)->Value(), DependencyStatus::Available);
    sdk.LogEvent("kept_in_memory");
    EXPECT_TRUE(sdk.Flush());
    // There is no file to read back, so the SDK's own counter is the evidence that the event was
    // committed.
    EXPECT_EQ(sdk.Counts().committed, 1u);
    EXPECT_TRUE(fs::is_empty(folder.Path()));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The SDK as a system of a runtime whose frames the test steps, answering on the given clock.
struct CheckRun {
    // The initialiser uses rt, which therefore has to be declared before sdk. The check is set to
    // take 0.5 seconds on the chosen clock.
    CheckRun(const std::string& path, Sdk::AnswerClock clock)
        : sdk(rt->AddSystem<LocalAnalyticsSdk>(
              rt->Log(), rt->Dispatcher(), rt->Time(),
              Sdk::LocalAnalyticsSettings{.storePath = path, .answerClock = clock, .checkSeconds = 0.5})) {}

    // Notes each answer with the runtime's time at that moment. The callback captures this object,
    // which must live until the answer has come.
    void Ask() {
        sdk.CheckAndFixDependenciesAsync([this](const Sdk::DependencyCheckResult& result) {
            answers.push_back(result.Value());
            answeredAt.push_back(rt->Time().UnscaledTime());
        });
    }

    Testing::TestRuntime rt;
    // Refers to the system added to rt, so it is of use only while rt exists.
    LocalAnalyticsSdk& sdk;
    std::vector<DependencyStatus> answers;
    std::vector<double> answeredAt;
};

TEST_F(LocalAnalyticsSdkTest, OnGameTimeTheCheckAnswersInTheFrameItsTimeComesHoweverSoonTheStoreOpens) {
    CheckRun run(path, Sdk::AnswerClock::GameTime);
    run.Ask();
    // Three frames of 0.125 reach 0.375, short of 0.5, while 150 ms of real time pass. An answer
    // here would mean that the opened store, and not the game clock, decided the moment.
    for (int frame = 0; frame < 3; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the store has long opened
        run.rt.Step(0.125);
    }
    EXPECT_TRUE(run.answers.empty()) << "answered before its time";
    run.rt.Step(0.125);
    ASSERT_EQ(run.answers.size(), 1u);
    EXPECT_EQ(run.answers[0], DependencyStatus::Available);
    // Exact comparison works because 0.125 and its sums have exact binary forms: four steps give
    // precisely 0.5.
    EXPECT_EQ(run.answeredAt[0], 0.5);
    run.Ask(); // a later check waits its own time too
    // The second check began at 0.5 and is due at 1.0; three frames reach 0.875 and the step after
    // them completes it.
    run.rt.StepFrames(3, 0.125);
    EXPECT_EQ(run.answers.size(), 1u);
    run.rt.Step(0.125);
    EXPECT_EQ(run.answers.size(), 2u);
}

TEST_F(LocalAnalyticsSdkTest, AtQuitAPendingCheckIsAnsweredInsideTheCallOnEitherClock) {
    for (const Sdk::AnswerClock clock : {Sdk::AnswerClock::GameTime, Sdk::AnswerClock::WallTime}) {
        SCOPED_TRACE(clock == Sdk::AnswerClock::GameTime ? "game time" : "wall time");
        Testing::TempDirectory data;
        CheckRun run(data / "analytics.sqlite", clock);
        run.Ask();
        // No frame has been stepped since the question, so the answer must be given before this
        // call returns, even on game time that stands still.
        EXPECT_TRUE(run.sdk.AnswerPendingChecks(5.0));
        ASSERT_EQ(run.answers.size(), 1u);
        EXPECT_EQ(run.answers[0], DependencyStatus::Available);
        // Eight frames make 1.0 second, past the 0.5 at which the check would have answered by
        // itself; a leftover answer would show up here.
        run.rt.StepFrames(8, 0.125);
        EXPECT_EQ(run.answers.size(), 1u) << "answered once";
    }
}

} // namespace
