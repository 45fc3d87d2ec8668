/*
 * Runs whole headless games through App::RunGame in temporary data folders and judges them from
 * outside, by the exit status, the text on stderr and the files left behind. Headless makes the
 * shared options, and each test then sets how many levels or frames to play. After a run that
 * returned, StoredEvents and CheckAnswers turn the analytics store and the log into plain lines
 * that can be compared or counted with Count. The failing cases prepare a broken store in the
 * folder before the run under test and expect status 1 with a reason on stderr.
 */
#include "app/GameHost.h"

#include "app/Options.h"
#include "platform/sdk/LocalAnalyticsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/TempDirectory.h"

namespace {

App::Options Headless(const std::string& dataDirectory) {
    // The seed, level time and ad fill are fixed here, so that two runs differ only in their
    // folder. How long to play is left open: callers set either levels or frames before they run
    // the game.
    App::Options options;
    options.headless = true;
    options.dataDirectory = dataDirectory;
    options.seed = 7;
    options.levelSeconds = 10.0;
    options.adFill = 0.85;
    return options;
}

// Every stored event as one line of text: name and parameters, without what is the wall clock's or
// the install's own (the stamp, the data folder's birth time, the device id drawn at the install).
std::vector<std::string> StoredEvents(const std::string& dataDirectory) {
    std::vector<std::string> lines;
    auto store = Sdk::LocalAnalyticsStore::OpenReadOnly(dataDirectory + "/analytics.sqlite");
    if (!store) {
        // ADD_FAILURE marks the test as failed but lets it go on; the ASSERT macros can't be used
        // in a function that returns a value. The caller then gets an empty list.
        ADD_FAILURE() << store.ErrorMessage();
        return lines;
    }
    auto events = store->ReadEvents();
    if (!events) {
        ADD_FAILURE() << events.ErrorMessage();
        return lines;
    }
    for (const Sdk::StoredEvent& event : *events) {
        std::ostringstream line;
        line << event.name;
        for (const Sdk::AnalyticsParameter& parameter : event.parameters) {
            line << ' ' << parameter.name << '=';
            // The name stays in the line and only the value is replaced, so a parameter that is
            // missing or in another place still makes two runs differ.
            if (parameter.name == "install_time" || parameter.name == "attr_ad_id") {
                line << "(this install)";
            } else if (const auto* text = std::get_if<std::string>(&parameter.value)) {
                line << *text;
            } else if (const auto* real = std::get_if<double>(&parameter.value)) {
                // A stream prints a double with six significant digits by default, so 0.12345678
                // becomes 0.123457 and differences beyond that don't show in the comparison.
                line << *real;
            } else {
                // What is neither text nor a double must be a 64-bit integer; std::get throws for
                // any other type held.
                line << std::get<std::int64_t>(parameter.value);
            }
        }
        lines.push_back(line.str());
    }
    return lines;
}

// The log lines that say when the analytics SDK's check answered, in game time.
std::vector<std::string> CheckAnswers(const std::string& dataDirectory) {
    std::ifstream file(dataDirectory + "/mosquito.log");
    std::vector<std::string> found;
    for (std::string line; std::getline(file, line);) {
        if (const std::size_t at = line.find("CheckAndFixDependenciesAsync End"); at != std::string::npos) {
            // Cuts off whatever stands before the marker, so that only the answer and what follows
            // it are compared between runs.
            found.push_back(line.substr(at));
        }
    }
    return found;
}

// Counts lines that are the name alone or the name followed by a space, so "level_end" matches
// "level_end a=1" but not "level_ended". The name may also carry leading parameters, such as
// "qe_first_open install_time=(this install)", which then must come first in the line.
int Count(const std::vector<std::string>& lines, const std::string& name) {
    int count = 0;
    for (const std::string& line : lines) {
        count += line == name || line.rfind(name + " ", 0) == 0;
    }
    return count;
}

TEST(GameHost, HeadlessRunsOfTheSameSeedAndOptionsStoreTheSameEventsInTheSameOrder) {
    struct Case {
        const char* name;
        long long levels;
        long long frames;
    };
    // Exactly one limit is above zero in each case: {3, 0} ends by levels and {0, 40} by frames.
    for (const Case c : {Case{"three levels", 3, 0}, Case{"a few frames", 0, 40}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::string>> runs;
        std::vector<std::vector<std::string>> answers;
        for (int run = 0; run < 3; ++run) {
            // A new folder for each run makes every run a first start. It lasts only for this pass
            // of the loop, so the events and answers are read out before it ends.
            Testing::TempDirectory data;
            App::Options options = Headless(data.String());
            if (c.levels > 0) {
                options.levels = c.levels;
            } else {
                options.frames = c.frames;
            }
            ASSERT_EQ(App::RunGame(options), 0);
            runs.push_back(StoredEvents(data.String()));
            answers.push_back(CheckAnswers(data.String()));
        }
        // Without this check, runs that all stored nothing would count as equal. The single answer
        // demanded below guards the log comparison in the same way.
        ASSERT_FALSE(runs[0].empty());
        EXPECT_EQ(Count(runs[0], "qe_first_open install_time=(this install)"), 1);
        ASSERT_EQ(answers[0].size(), 1u);
        // Run 0 is the reference, so the comparison starts at 1.
        for (std::size_t run = 1; run < runs.size(); ++run) {
            EXPECT_EQ(runs[run], runs[0]) << "run " << run;
            EXPECT_EQ(answers[run], answers[0]) << "run " << run;
        }
    }
}

TEST(GameHost, OneLevelOnAFreshFolderStoresTheFirstOpen) {
    Testing::TempDirectory data;
    App::Options options = Headless(data.String());
    options.levels = 1;
    ASSERT_EQ(App::RunGame(options), 0);
    const std::vector<std::string> events = StoredEvents(data.String());
    // The CPI kit's and the hub's.
    EXPECT_EQ(Count(events, "qe_first_open"), 2);
    // Of the two first opens counted above, just one begins with the install time; the pair of
    // checks tells the two senders apart.
    EXPECT_EQ(Count(events, "qe_first_open install_time=(this install)"), 1);
    EXPECT_EQ(Count(events, "qe_session_start"), 1);
    EXPECT_EQ(Count(events, "level_end"), 1);
}

// Each case puts something unreadable where the settings store belongs, then expects the run to
// give up before it creates an analytics store.
TEST(GameHost, ASettingsStoreThatCannotBeReadStopsTheRunWithItsPathAndReason) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& store)> make;
        bool needsNonRoot = false;
    };
    const Case cases[] = {
        {"a folder in its place",
         [](const std::filesystem::path& store) { std::filesystem::create_directory(store); }},
        {"a file the player may not read",
         [](const std::filesystem::path& store) {
             // The stream is a temporary that closes at the end of this statement, so the file is
             // written before its permissions are taken away.
             std::ofstream(store) << "x";
             std::filesystem::permissions(store, std::filesystem::perms::none);
         },
         true},
    };
    for (const Case& unreadable : cases) {
        SCOPED_TRACE(unreadable.name);
        if (unreadable.needsNonRoot && ::geteuid() == 0) {
            continue; // root reads any file
        }
        Testing::TempDirectory data;
        const std::filesystem::path store = std::filesystem::path(data.String()) / "settings.sqlite";
        unreadable.make(store);
        App::Options options = Headless(data.String());
        options.levels = 1;
        // Capturing starts just before the run and ends right after it, so the checks below print
        // their own messages normally.
        testing::internal::CaptureStderr();
        const int status = App::RunGame(options);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_NE(err.find(store.string()), std::string::npos) << err;
        EXPECT_NE(err.find("not starting"), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(data.String() + "/analytics.sqlite")) << "nothing was played";
        // The checks above are EXPECTs, so this line is reached even when one fails, and the owner
        // has access again before the temporary folder goes out of scope.
        std::filesystem::permissions(store, std::filesystem::perms::owner_all);
    }
}

TEST(GameHost, AnAnalyticsStoreThatCannotBeUsedIsSaidOnStderrAndFailsTheRun) {
    Testing::TempDirectory data;
    // SQLite can't open a folder as a database, so this blocks the analytics store while the
    // settings store stays usable.
    std::filesystem::create_directory(std::filesystem::path(data.String()) / "analytics.sqlite");
    App::Options options = Headless(data.String());
    options.levels = 1;
    testing::internal::CaptureStderr();
    const int status = App::RunGame(options);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("analytics store " + data.String() + "/analytics.sqlite could not be used"),
              std::string::npos)
        << err;
}

TEST(GameHost, AnalyticsRecordsThatCouldNotBeStoredAreSaidOnStderrAndFailTheRun) {
    Testing::TempDirectory data;
    App::Options options = Headless(data.String());
    options.levels = 1;
    // This first run has to succeed: it creates the store with the events table that the trigger
    // below is attached to.
    ASSERT_EQ(App::RunGame(options), 0);
    // The store opens, but refuses every new event, as a full disk refuses every commit.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data.String() + "/analytics.sqlite").c_str(), &db), SQLITE_OK);
    // A trigger is saved in the database file, so it also applies to the connection that the next
    // run opens. RAISE(ABORT) makes each insert into events fail while opening and reading still
    // work.
    ASSERT_EQ(
        sqlite3_exec(db, "CREATE TRIGGER full BEFORE INSERT ON events BEGIN SELECT RAISE(ABORT, 'full'); END",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    testing::internal::CaptureStderr();
    const int status = App::RunGame(options);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("analytics records of this run were not stored in " + data.String()),
              std::string::npos)
        << err;
}

} // namespace
