/*
 * Checks the read side of the analytics store against SQLite files written by the SDK or by raw
 * SQL. Events go through LogEvent and Flush into a database in a temporary folder, and
 * OpenReadOnly and ReadEvents then bring them back from the same path. Errors travel as Result
 * values, so the tests look at the message as well as at the failure. What is on disk matters,
 * which is why events are flushed, or the SDK is ended, before a store is opened.
 */
#include "platform/sdk/LocalAnalyticsStore.h"

#include "platform/core/Dispatcher.h"
#include "platform/core/Log.h"
#include "platform/sdk/LocalAnalyticsSdk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using Sdk::AnalyticsParameter;
using Sdk::LocalAnalyticsStore;

// Runs one or more statements on a connection of its own. sqlite3_open creates a file that does
// not exist yet, which is how the refusal test makes its foreign databases. The error text is
// allocated by SQLite, so sqlite3_free has to release it; on success it is null and the call does
// nothing.
void RunSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "") << " in " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

class LocalAnalyticsStoreTest : public testing::Test {
protected:
    /// Ten events "e0".."e9"; every odd one has no parameters, the even ones have "i" = their number.
    void WriteTenEvents(Sdk::LocalAnalyticsSdk& sdk) {
        for (std::int64_t i = 0; i < 10; ++i) {
            if (i % 2 == 0) {
                sdk.LogEvent("e" + std::to_string(i),
                             {AnalyticsParameter("i", i), AnalyticsParameter("twice", i * 2)});
            } else {
                sdk.LogEvent("e" + std::to_string(i));
            }
        }
        // Flush makes the events visible to a second connection. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(sdk.Flush());
    }

    Testing::TempDirectory folder;
    // Built from folder, so it has to be declared after it.
    std::string path = folder / "analytics.sqlite";
    Engine::Log log;
    Engine::Dispatcher dispatcher;
};

TEST_F(LocalAnalyticsStoreTest, LastGivesTheNewestEventsOldestFirstWithTheirOwnParameters) {
    Sdk::LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = path});
    WriteTenEvents(sdk);

    Engine::Result<LocalAnalyticsStore> store = LocalAnalyticsStore::OpenReadOnly(path);
    ASSERT_TRUE(store) << store.ErrorMessage();
    struct Case {
        // An empty value asks for the whole store.
        std::optional<std::int64_t> last;
        std::vector<std::string> names;
    };
    // With ten events stored, 3 must skip e0 to e6 and still give e7 before e9. 100 is more than
    // there are and gives all ten.
    const Case cases[] = {
        {3, {"e7", "e8", "e9"}},
        {1, {"e9"}},
        {std::nullopt, {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9"}},
        {100, {"e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last ? std::to_string(*c.last) : std::string("all"));
        Engine::Result<std::vector<Sdk::StoredEvent>> events = store->ReadEvents({.last = c.last});
        ASSERT_TRUE(events) << events.ErrorMessage();
        std::vector<std::string> names;
        for (const Sdk::StoredEvent& event : *events) {
            names.push_back(event.name);
            // The number in the name tells which parameters belong to the event: "e6" gives 6, so
            // i must be 6 and twice 12. Parameters attached to the wrong event would show here
            // even if the names were right.
            const std::int64_t number = std::stoll(event.name.substr(1));
            if (number % 2 == 0) {
                ASSERT_EQ(event.parameters.size(), 2u) << event.name;
                EXPECT_EQ(event.parameters[0], AnalyticsParameter("i", number));
                EXPECT_EQ(event.parameters[1], AnalyticsParameter("twice", number * 2));
            } else {
                EXPECT_TRUE(event.parameters.empty()) << event.name;
            }
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(LocalAnalyticsStoreTest, ReadsWhileTheGameStillWrites) {
    Sdk::LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = path});
    WriteTenEvents(sdk);
    {
        Engine::Result<LocalAnalyticsStore> store = LocalAnalyticsStore::OpenReadOnly(path);
        ASSERT_TRUE(store) << store.ErrorMessage();
        Engine::Result<std::vector<Sdk::StoredEvent>> events = store->ReadEvents();
        ASSERT_TRUE(events) << events.ErrorMessage();
        EXPECT_EQ(events->size(), 10u);
        // The store is still in scope, so its connection is open during this write.
        sdk.LogEvent("while_reading");
        EXPECT_TRUE(sdk.Flush()) << "an open reader must not block the writer";
    }
    EXPECT_EQ(log.Count(Engine::LogType::Error), 0);
}

TEST_F(LocalAnalyticsStoreTest, MissingStoreIsAnErrorNamingItAndNothingIsCreated) {
    Engine::Result<LocalAnalyticsStore> store = LocalAnalyticsStore::OpenReadOnly(path);
    ASSERT_FALSE(store);
    EXPECT_NE(store.ErrorMessage().find(path), std::string::npos) << store.ErrorMessage();
    // A read-only open must not leave an empty database behind, as a plain sqlite3_open would.
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST_F(LocalAnalyticsStoreTest, StoresThisProgramCannotReadAreRefusedWithTheReason) {
    struct Case {
        const char* name;
        const char* sql;
        const char* reason;
        // Tells whether OpenReadOnly refuses the file or only ReadEvents finds the trouble. It
        // also selects the setup: a file made by SQL alone, or a real store that is then altered.
        bool failsAtOpen;
    };
    const Case cases[] = {
        {"a newer program's store", "CREATE TABLE t(x); PRAGMA user_version = 9;", "newer program", true},
        {"another program's database", "CREATE TABLE events(x);", "not an analytics store", true},
        {"a parameter of an unknown kind", "UPDATE event_params SET kind = 7 WHERE event_id = 1;",
         "unknown kind", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::TempDirectory own;
        const std::string storePath = own / "analytics.sqlite";
        // The SDK ends with this block, before RunSql changes the file. No Flush is called, so the
        // case relies on the event being stored by then; otherwise the UPDATE would match no row
        // and reading would succeed.
        if (!c.failsAtOpen) {
            Sdk::LocalAnalyticsSdk sdk(log, dispatcher, {.storePath = storePath});
            sdk.LogEvent("first", {AnalyticsParameter("p", std::int64_t{1})});
        }
        RunSql(storePath, c.sql);
        Engine::Result<LocalAnalyticsStore> store = LocalAnalyticsStore::OpenReadOnly(storePath);
        std::string message;
        if (!store) {
            message = store.ErrorMessage();
        } else {
            Engine::Result<std::vector<Sdk::StoredEvent>> events = store->ReadEvents();
            ASSERT_FALSE(events) << "the bad row must not be read as something else";
            message = events.ErrorMessage();
        }
        // Checks the stage of the failure too, since the message alone could come from either
        // call.
        EXPECT_EQ(!store, c.failsAtOpen);
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(message.find(storePath), std::string::npos) << message;
    }
}

} // namespace
