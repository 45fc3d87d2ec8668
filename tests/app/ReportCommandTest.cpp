/*
 * Checks the report command and its page against a real seeded run, against empty or damaged
 * stores, and against hand-made data. One headless game run fills a data folder that the
 * ReportOfARun tests share; they write their pages elsewhere, and two of them compare snapshots to
 * prove that the folder is left untouched. Expected figures come from separate SQL queries and log
 * line counts, so the report is not measured by its own code. The page tests pull the embedded
 * JSON back out of the HTML to see what the script receives, and the last test loads pages in
 * Chromium when one is installed.
 */
#include "app/ReportCommand.h"

#include "app/GameHost.h"
#include "app/Options.h"
#include "app/ReportData.h"
#include "app/ReportPage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ReadFileBytes.h"
#include "support/ReportBrowser.h"
#include "support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

/// A read-only connection of the test's own, so that the expected figures come from SQL rather
/// than from the code under test.
class Sql {
public:
    // Immutable also turns off locking and change detection, so the store must not be written
    // while this object is open; here the run has already ended. The path goes into the URI as it
    // is and so must not contain "?", "#" or "%".
    explicit Sql(const std::string& path) {
        // Immutable: a plain read-only connection would leave -wal and -shm files beside the store.
        const std::string uri = "file:" + path + "?immutable=1";
        // A constructor cannot use the ASSERT macros, which return a value-less statement from the
        // function, so a failure is recorded and the object lives on. SQLite usually hands back a
        // handle even when opening fails, which is why the message can be read from it and the
        // destructor closes it in either case.
        if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db);
        }
    }
    ~Sql() { sqlite3_close(db); }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;

    /// The first column of every row.
    std::vector<double> Column(const std::string& sql) const {
        std::vector<double> values;
        sqlite3_stmt* statement = nullptr;
        // On failure the statement stays null, so the early return has nothing to finalize. The
        // caller gets an empty list along with a recorded test failure.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
            return values;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // SQLite converts on reading: a number stored as text comes back as a number, and NULL
            // as 0.0. A sum() over no rows therefore reads as 0.0 and not as a missing value.
            values.push_back(sqlite3_column_double(statement, 0));
        }
        sqlite3_finalize(statement);
        return values;
    }
    double Value(const std::string& sql) const {
        const auto values = Column(sql);
        // Without a row the result is -1, which no count or sum in these tests can equal, so a
        // query that finds nothing cannot pass by matching a figure of 0.
        return values.empty() ? -1.0 : values.front();
    }

private:
    sqlite3* db = nullptr;
};

// Names are pasted into the SQL without escaping, here and in WithParameter, so pass only literals
// without a quote.
std::string CountOf(const std::string& name) {
    return "SELECT count(*) FROM events WHERE name = '" + name + "'";
}

// The join yields one row per matching parameter, so the result is a number of events only as long
// as an event carries a given parameter once.
std::string WithParameter(const std::string& name, const std::string& parameter, const std::string& value) {
    return "SELECT count(*) FROM events e JOIN event_params p ON p.event_id = e.id WHERE e.name = '" + name +
           "' AND p.name = '" + parameter + "' AND p.value = '" + value + "'";
}

std::int64_t LogLinesWith(const std::string& file, const std::string& text) {
    std::ifstream in(file);
    std::int64_t count = 0;
    for (std::string line; std::getline(in, line);) {
        // Adds 0 or 1 per line: a line that holds the text twice still counts once. A file that
        // cannot be opened gives 0.
        count += line.find(text) != std::string::npos;
    }
    return count;
}

/// Every file of a folder with a hash of its bytes.
std::map<std::string, std::size_t> Snapshot(const fs::path& folder) {
    // Comparing two of these maps reveals files that were added, removed or altered, which is how
    // the tests notice a stray -wal file or a rewritten store. The hashes are meaningful only
    // within one process run, and a file that cannot be read hashes like an empty one.
    std::map<std::string, std::size_t> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto bytes = Testing::ReadFileBytes(entry.path()).value_or(std::vector<std::uint8_t>{});
        files[entry.path().filename().string()] = std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    return files;
}

std::string ReadText(const std::string& path) {
    // A file that cannot be opened yields an empty text, so callers notice it when the content
    // they search for is absent.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// One seeded headless run for the whole suite: long enough levels that the review comes due, and a
/// low fill rate so that ad loads fail and back off.
class ReportOfARun : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Held by a static pointer so that the folder outlives the single test objects and is
        // deleted in TearDownTestSuite, after the last test of the suite.
        folder = new Testing::TempDirectory();
        App::Options options;
        options.headless = true;
        options.dataDirectory = folder->String();
        // 60 levels of 25 s give 1500 s of play, enough to pass the 1200 s at which the review is
        // asked.
        options.levels = 60;
        // Stand-in levels of a fixed length: the figures below follow from their 25 s.
        options.standInLevels = true;
        options.levelSeconds = 25.0;
        options.adFill = 0.5;
        // A fixed seed keeps the ad loads that fail, and with them the figures below, the same
        // from run to run.
        options.seed = 7;
        ASSERT_EQ(App::RunGame(options), 0);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static std::string Data(const std::string& name) { return *folder / name; }

    // Shared by the tests of this suite, which must treat it as read-only: anything written here
    // would disturb the others and make them depend on their order.
    static Testing::TempDirectory* folder;
};

Testing::TempDirectory* ReportOfARun::folder = nullptr;

TEST_F(ReportOfARun, SummaryFiguresAreThoseTheStoresHold) {
    // Taken before gathering and compared right after it, ahead of the test's own connections, so
    // that a change can only come from the report's code.
    const auto before = Snapshot(folder->Path());
    const App::ReportData data = App::ReportData::Gather(folder->String());
    EXPECT_EQ(Snapshot(folder->Path()), before) << "the stores are only read";

    // These stop the test at once, since figures from a store that was not read would only produce
    // misleading failures further down.
    ASSERT_EQ(data.analytics.kind, App::ReportData::StoreState::Kind::Read) << data.analytics.message;
    ASSERT_EQ(data.attribution.kind, App::ReportData::StoreState::Kind::Read) << data.attribution.message;
    ASSERT_EQ(data.settings.kind, App::ReportData::StoreState::Kind::Read) << data.settings.message;
    ASSERT_EQ(data.log.kind, App::ReportData::StoreState::Kind::Read) << data.log.message;

    const Sql events(Data("analytics.sqlite"));
    EXPECT_EQ(data.events, events.Value("SELECT count(*) FROM events"));
    EXPECT_EQ(data.levelPasses, 60);
    EXPECT_EQ(data.levelPasses, events.Value(CountOf("level_start")));
    EXPECT_EQ(data.levelsCompleted, events.Value(CountOf("level_end")));
    // EXISTS counts a first-open event once however many parameters it has, and leaves out those
    // that carry no install_time.
    EXPECT_EQ(
        data.installs,
        events.Value("SELECT count(*) FROM events e WHERE e.name = 'qe_first_open' AND EXISTS "
                     "(SELECT 1 FROM event_params p WHERE p.event_id = e.id AND p.name = 'install_time')"));
    EXPECT_EQ(data.sessions, events.Value(CountOf("qe_session_start")));
    // An ad counts as shown when its revenue event was stored, so the three kinds are told apart
    // by the placement parameter of qe_revenue.
    EXPECT_EQ(data.interstitialsShown,
              events.Value(WithParameter("qe_revenue", "placement", "interstitial")));
    EXPECT_EQ(data.bannerImpressions, events.Value(WithParameter("qe_revenue", "placement", "banner")));
    EXPECT_EQ(data.rewardedShown, events.Value(WithParameter("qe_revenue", "placement", "rewarded")));
    EXPECT_EQ(data.interstitialsNotReady, events.Value(CountOf("qe_interstitial_not_ready")));
    EXPECT_EQ(data.ErrorEvents(), events.Value(CountOf("qe_error")));
    EXPECT_EQ(data.ExceptionEvents(), events.Value(CountOf("qe_exception")));
    // Keeps the comparisons above from passing merely because both sides are 0.
    EXPECT_GT(data.interstitialsShown, 5);

    const double revenue =
        events.Value("SELECT sum(p.value) FROM events e JOIN event_params p ON p.event_id = e.id "
                     "WHERE e.name = 'qe_revenue' AND p.name = 'revenue'");
    EXPECT_NEAR(data.revenue, revenue, 1e-9);
    // The record is also saved at quit, so it holds the play after the last event (the banner of
    // the last pass): a few seconds more than the last event says.
    const double lastEventPlayTime =
        events.Value("SELECT max(value) FROM event_params WHERE name = 'total_play_time'");
    // The record may be ahead of the last event but never behind it, and only by the few seconds
    // played after that event.
    EXPECT_GE(data.totalPlayTime, lastEventPlayTime);
    EXPECT_LT(data.totalPlayTime, lastEventPlayTime + 5.0);
    const double playTime = data.totalPlayTime;
    // Scales a count to an hour of play: 10 ads in 1800 s would be 10 * 3600 / 1800 = 20 per hour.
    // Reading the optional directly relies on the play time being above zero, as it is after this
    // run.
    EXPECT_NEAR(*data.InterstitialsPerHour(),
                static_cast<double>(data.interstitialsShown) * 3600.0 / playTime, 1e-9);
    EXPECT_NEAR(*data.RevenuePerHour(), revenue * 3600.0 / playTime, 1e-9);

    // 60 levels of 25 s pass the 1200 s of play after which the review is asked, once.
    EXPECT_EQ(events.Value(CountOf("qe_store_review")), 1);
    ASSERT_TRUE(data.reviewAsked);
    ASSERT_TRUE(data.reviewPlayTime.has_value());
    // Finds the play time known when the review was asked: among events with an id below that of
    // the first review event, the one with the highest id that carries total_play_time.
    const double askedAt = events.Value(
        "SELECT p.value FROM events e JOIN event_params p ON p.event_id = e.id WHERE p.name = "
        "'total_play_time' "
        "AND e.id < (SELECT min(id) FROM events WHERE name = 'qe_store_review') ORDER BY e.id DESC LIMIT 1");
    EXPECT_NEAR(*data.reviewPlayTime, askedAt, 1e-9);
    EXPECT_GE(*data.reviewPlayTime, 1200.0);

    // Ordering by event id puts the times in the order of play, so that entry i belongs to pass i.
    const std::vector<double> levelTimes =
        events.Column("SELECT p.value FROM events e JOIN event_params p ON p.event_id = e.id "
                      "WHERE e.name = 'level_end' AND p.name = 'level_time' ORDER BY e.id");
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(levelTimes.size(), data.passes.size());
    for (std::size_t i = 0; i < levelTimes.size(); ++i) {
        ASSERT_TRUE(data.passes[i].levelTime.has_value()) << "pass " << i + 1;
        EXPECT_DOUBLE_EQ(*data.passes[i].levelTime, levelTimes[i]) << "pass " << i + 1;
        ASSERT_TRUE(data.passes[i].fps.has_value());
        // The run keeps the default frame time of 1/60 s, so the measured rate should come out at
        // 60 apart from rounding.
        EXPECT_NEAR(*data.passes[i].fps, 60.0, 0.01);
    }

    const Sql attribution(Data("attribution.sqlite"));
    EXPECT_EQ(data.attributionRevenueCalls,
              attribution.Value("SELECT count(*) FROM calls WHERE kind = 'ad_revenue'"));
    EXPECT_NEAR(data.attributionRevenue,
                attribution.Value("SELECT sum(revenue) FROM calls WHERE kind = 'ad_revenue'"), 1e-9);

    const std::string log = Data("mosquito.log");
    // The run's log is the independent source here: the report's failures and resolution decisions
    // must match the number of lines with these markers.
    EXPECT_EQ(data.loadFailures, LogLinesWith(log, "Load Failed: "));
    EXPECT_GT(data.loadFailures, 0) << "half the loads fail";
    EXPECT_EQ(static_cast<std::int64_t>(data.decisions.size()), LogLinesWith(log, "TryApplyResolution: "));

    // The configuration the passes end with is the one the save record keeps.
    ASSERT_TRUE(data.saveRecord.has_value());
    ASSERT_TRUE(data.passes.back().resolution.has_value());
    // The two copies of the dpi come from different stores, so a small rounding difference is
    // tolerated, while the msaa setting must match exactly.
    EXPECT_NEAR(data.passes.back().resolution->dpi, data.saveRecord->resolution.dpi, 1e-3);
    EXPECT_EQ(data.passes.back().resolution->msaa, data.saveRecord->resolution.msaa);
}

TEST_F(ReportOfARun, TheCommandWritesThePageWithTheFiguresAndTheLibraryInline) {
    // The page gets a folder of its own; written into the shared one it would break the snapshot
    // comparison below.
    Testing::TempDirectory out;
    const auto before = Snapshot(folder->Path());
    std::ostringstream stdoutText;
    std::ostringstream stderrText;
    const std::string page = out / "report.html";
    ASSERT_EQ(App::RunReportCommand({"--data-dir", folder->String(), "--out", page}, stdoutText, stderrText),
              0)
        << stderrText.str();
    EXPECT_EQ(Snapshot(folder->Path()), before);
    EXPECT_NE(stdoutText.str().find(page), std::string::npos);

    const std::string html = ReadText(page);
    EXPECT_NE(html.find("<th>Level passes</th><td>60</td>"), std::string::npos);
    EXPECT_NE(html.find("var uPlot="), std::string::npos) << "the charting library is inlined";
    EXPECT_EQ(html.find("http://"), std::string::npos) << "nothing is fetched";
    for (const char* plot :
         {"plot-level-time", "plot-resolution", "plot-ads", "plot-failures", "plot-events"}) {
        EXPECT_NE(html.find(std::string("id=\"") + plot + "\""), std::string::npos) << plot;
    }
    // The predicate accepts everything, so this counts directory entries: 1 means that report.html
    // is alone.
    EXPECT_EQ(std::count_if(fs::directory_iterator(out.Path()), fs::directory_iterator(),
                            [](const auto&) { return true; }),
              1)
        << "no temporary file is left";
}

struct EmptyCase {
    const char* name;
    /// Prepares the data folder; the report must say that no events are stored.
    void (*prepare)(const fs::path& folder);
    // What the command must return: 0 if the stores are merely absent or empty, 1 if one is
    // damaged. The page is written in either case.
    int status;
    const char* pageSays;
};

void Nothing(const fs::path&) {}
void EmptyFiles(const fs::path& folder) {
    for (const char* name : {"analytics.sqlite", "attribution.sqlite", "settings.sqlite", "mosquito.log"}) {
        // Opening the stream already creates the file; nothing is written, so it stays at zero
        // bytes.
        std::ofstream(folder / name).flush();
    }
}
void NotADatabase(const fs::path& folder) {
    // Plain text instead of an SQLite header. SQLite reads the file lazily, so such damage
    // typically shows up when the first statement runs and not when the file is opened.
    std::ofstream(folder / "analytics.sqlite") << "this is no database, it only looks like one by name\n";
}

class ReportWithoutEvents : public testing::TestWithParam<EmptyCase> {};

TEST_P(ReportWithoutEvents, GivesAPageThatSaysSo) {
    Testing::TempDirectory folder;
    // A subfolder, so that the page can be written beside the data without showing up in the
    // snapshot of it.
    const fs::path data = folder.Path() / "data";
    fs::create_directories(data);
    GetParam().prepare(data);
    const auto before = Snapshot(data);

    std::ostringstream stdoutText;
    std::ostringstream stderrText;
    const std::string page = folder / "report.html";
    EXPECT_EQ(App::RunReportCommand({"--data-dir", data.string(), "--out", page}, stdoutText, stderrText),
              GetParam().status)
        << stderrText.str();
    EXPECT_EQ(Snapshot(data), before) << "nothing is created or repaired";
    const std::string html = ReadText(page);
    EXPECT_NE(html.find("id=\"no-events\""), std::string::npos);
    // On failure only the first 200 characters are printed, because the page can be long.
    EXPECT_NE(html.find(GetParam().pageSays), std::string::npos) << html.substr(0, 200);
    EXPECT_EQ(html.find("class=\"chart\""), std::string::npos) << "no plot without data";
    // A damaged store must be reported twice: on stderr by file name, for whoever ran the command,
    // and in the page itself, for whoever opens it later.
    if (GetParam().status != 0) {
        EXPECT_NE(stderrText.str().find("analytics.sqlite"), std::string::npos) << stderrText.str();
        EXPECT_NE(html.find("id=\"damaged\""), std::string::npos);
    }
}

// The first case has a data folder with nothing in it, which is still a success. A data folder
// that does not exist is a different matter and has its own test below.
INSTANTIATE_TEST_SUITE_P(Stores, ReportWithoutEvents,
                         testing::Values(EmptyCase{"MissingFolderContent", Nothing, 0,
                                                   "analytics.sqlite does not exist"},
                                         EmptyCase{"EmptyFiles", EmptyFiles, 0, "analytics.sqlite is empty"},
                                         EmptyCase{"Damaged", NotADatabase, 1, "damaged"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ReportCommand, AMissingDataFolderIsRefusedLikeTheOtherCommands) {
    Testing::TempDirectory folder;
    std::ostringstream stdoutText;
    std::ostringstream stderrText;
    // Asks for a page next to the missing folder, so the two checks at the end can show that
    // neither the folder nor the page came into being.
    EXPECT_EQ(App::RunReportCommand({"--data-dir", folder / "nothing-here", "--out", folder / "r.html"},
                                    stdoutText, stderrText),
              App::kNoDataFolderStatus);
    EXPECT_NE(stderrText.str().find("no data folder at " + (folder / "nothing-here")), std::string::npos)
        << stderrText.str();
    EXPECT_FALSE(fs::exists(folder.Path() / "nothing-here")) << "the data folder is not created";
    EXPECT_FALSE(fs::exists(folder.Path() / "r.html")) << "no page of nothing";
}

/// Names of the files in `folder`.
std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives no particular order, so the names are sorted to be comparable
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReportCommand, ATargetThatIsNotARegularFileIsRefusedAndLeftAlone) {
    Testing::TempDirectory data;
    Testing::TempDirectory out;
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the command runs.
    std::ofstream(out / "victim.txt") << "keep me";
    // The link points to a regular file, so a check that follows links would accept it. The
    // command must look at the link itself, or it would overwrite the victim or replace the link.
    fs::create_symlink(out / "victim.txt", out.Path() / "link.html");
    fs::create_directory(out.Path() / "folder.html");
    // Opening a fifo for writing normally blocks until someone reads from it, so the refusal has
    // to come before any attempt to open the target; otherwise the test would hang.
    ASSERT_EQ(::mkfifo((out / "fifo.html").c_str(), 0600), 0);
    for (const char* name : {"link.html", "folder.html", "fifo.html"}) {
        SCOPED_TRACE(name);
        std::ostringstream stdoutText;
        std::ostringstream stderrText;
        EXPECT_EQ(
            App::RunReportCommand({"--data-dir", data.String(), "--out", out / name}, stdoutText, stderrText),
            1);
        EXPECT_NE(stderrText.str().find("not a regular file"), std::string::npos) << stderrText.str();
    }
    EXPECT_TRUE(fs::is_symlink(out.Path() / "link.html"));
    EXPECT_EQ(ReadText(out / "victim.txt"), "keep me");
    EXPECT_TRUE(fs::is_directory(out.Path() / "folder.html"));
    EXPECT_EQ(FileNames(out.Path()),
              (std::vector<std::string>{"fifo.html", "folder.html", "link.html", "victim.txt"}))
        << "no temporary file is left";

    // A regular file is replaced whole, with nothing left beside it.
    std::ofstream(out / "old.html") << "an older page";
    std::ostringstream ignored;
    ASSERT_EQ(
        App::RunReportCommand({"--data-dir", data.String(), "--out", out / "old.html"}, ignored, ignored), 0);
    EXPECT_NE(ReadText(out / "old.html").find("<!DOCTYPE html>"), std::string::npos);
    // The four entries from before plus old.html make 5; a leftover temporary file would be a
    // sixth.
    EXPECT_EQ(FileNames(out.Path()).size(), 5u);
}

TEST(ReportCommand, DashWritesThePageToStdout) {
    Testing::TempDirectory data;
    std::ostringstream stdoutText;
    std::ostringstream stderrText;
    ASSERT_EQ(App::RunReportCommand({"--data-dir", data.String(), "--out", "-"}, stdoutText, stderrText), 0)
        << stderrText.str();
    // The page must start at the very first byte: a status line printed before it would end up in
    // the HTML when stdout is piped into a file.
    EXPECT_TRUE(stdoutText.str().starts_with("<!DOCTYPE html>")) << stdoutText.str().substr(0, 80);
    EXPECT_FALSE(fs::exists("-")) << "no file named -";
    std::ostringstream broken;
    // A stream with badbit set refuses further output, which stands for a full disk or a closed
    // pipe. The command must notice this and fail instead of reporting success.
    broken.setstate(std::ios::badbit);
    EXPECT_EQ(App::RunReportCommand({"--data-dir", data.String(), "--out", "-"}, broken, stderrText), 1);
    EXPECT_NE(stderrText.str().find("cannot write the page to stdout"), std::string::npos)
        << stderrText.str();
}

TEST(ReportCommand, AFailedWriteNamesTheFileAndFails) {
    Testing::TempDirectory folder;
    std::ostringstream stdoutText;
    std::ostringstream stderrText;
    // The data folder exists but the parent of the page does not, so the failure can only come
    // from writing.
    const std::string page = folder / "no-such-folder/report.html";
    EXPECT_EQ(App::RunReportCommand({"--data-dir", folder.String(), "--out", page}, stdoutText, stderrText),
              1);
    EXPECT_NE(stderrText.str().find(page), std::string::npos) << stderrText.str();
    if (::geteuid() != 0) {
        // Root writes into a read-only folder all the same; the missing folder above covers it.
        fs::create_directories(folder.Path() / "locked");
        // Creating a file needs write permission on its folder, so reading and entering alone must
        // not be enough.
        fs::permissions(folder.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(App::RunReportCommand({"--data-dir", folder.String(), "--out", folder / "locked/r.html"},
                                        stdoutText, stderrText),
                  1);
        // Gives the permissions back so that anything inside the folder could still be deleted
        // during cleanup.
        fs::permissions(folder.Path() / "locked", fs::perms::owner_all);
    }
}

TEST(ReportCommand, RefusesUnknownOptionsAndMissingValues) {
    // The first list spells out its type because the element type is deduced from it; the bare
    // lists after it are then converted. An empty --out counts as an error just like a missing
    // one.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bogus"}, {"--out"}, {"--data-dir"}, {"--out", ""}}) {
        std::ostringstream stdoutText;
        std::ostringstream stderrText;
        // Status 2 marks a wrong command line, as opposed to 1 for a page that could not be
        // written.
        EXPECT_EQ(App::RunReportCommand(args, stdoutText, stderrText), 2) << args[0];
        EXPECT_NE(stderrText.str().find("mosquito report: "), std::string::npos);
    }
}

/// The JSON the page hands to its script.
nlohmann::json PageData(const std::string& html) {
    // Cuts out the text between the marker and the first ";</script>" after it. That first match
    // is the true end only because stored names cannot place a literal end tag inside the data.
    // With the marker at 100, its length of 20 and the end at 170, the JSON is the 50 characters
    // from 120 on.
    const std::string start = "window.reportData = ";
    const std::size_t begin = html.find(start);
    const std::size_t end = html.find(";</script>", begin);
    // One check serves both searches: if the marker is absent, the second search starts past the
    // end and finds nothing either.
    if (begin == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "the page has no data";
        return {};
    }
    return nlohmann::json::parse(html.substr(begin + start.size(), end - begin - start.size()));
}

TEST(ReportPage, LongSeriesAreThinnedForThePlotsButKeepTheirPeaksAndTheTableItsFigures) {
    App::ReportData data;
    data.events = 40000;
    // 20000 passes against a limit of 1000 points means about 20 passes per point. Taking each
    // 20th pass from 0 would miss both outliers, as 12345 % 20 is 5 and 777 % 20 is 17, so the
    // thinning has to look for extremes. The other level times stay between 10.0 and 10.6.
    for (int i = 0; i < 20000; ++i) {
        App::ReportData::Pass pass;
        pass.levelTime = i == 12345 ? 99.0 : 10.0 + (i % 7) * 0.1;
        pass.fps = i == 777 ? 12.0 : 60.0;
        data.passes.push_back(pass);
    }
    data.levelPasses = 20000;
    data.eventCounts = {{"level_start", 20000}, {"level_end", 20000}};
    // One inner list per event name, each with one entry more than there are passes: 20001 for
    // 20000 here, and 1 in the tests below that have no pass.
    data.eventsPerPass = {std::vector<std::int32_t>(20001, 1), std::vector<std::int32_t>(20001, 1)};

    const std::string html = App::ReportPage::Render(data, {.maxPlotPoints = 1000, .writtenAt = ""});
    const nlohmann::json page = PageData(html);
    // Laid out by column, not by pass: index 0 holds the x values, 1 the level times and 2 the
    // frame rates. The columns share their x values, so a point kept for a peak in one column
    // appears in the others too.
    const auto& passes = page["passes"];
    ASSERT_EQ(passes.size(), 8u) << "x and seven columns";
    EXPECT_LE(passes[0].size(), 1000u);
    // The lower limit makes sure that the thinning uses the space it is given and does not drop
    // far more than needed.
    EXPECT_GE(passes[0].size(), 900u);
    double longest = 0.0;
    // Starts above any frame rate in the data, so the first value read replaces it.
    double slowest = 1000.0;
    for (std::size_t i = 0; i < passes[1].size(); ++i) {
        longest = std::max(longest, passes[1][i].get<double>());
        slowest = std::min(slowest, passes[2][i].get<double>());
    }
    EXPECT_EQ(longest, 99.0) << "a peak survives the thinning";
    EXPECT_EQ(slowest, 12.0);
    EXPECT_LE(page["events"][0].size(), 1000u);
    // The table shows the full count, which the thinning of the plots must not touch.
    EXPECT_NE(html.find("<th>Level passes</th><td>20000</td>"), std::string::npos);
}

TEST(ReportPage, TextFromTheStoresIsEscaped) {
    App::ReportData data;
    data.events = 1;
    // Stored text reaches the page by two routes that need different escaping: error names as HTML
    // text, where "<" becomes an entity, and event names as JSON inside a script element, where
    // entities would not be decoded.
    data.errors = {{"<script>alert(1)</script>", 2}};
    data.eventCounts = {{"</script><b>", 1}};
    data.eventsPerPass = {std::vector<std::int32_t>(1, 1)};
    const std::string html = App::ReportPage::Render(data);
    EXPECT_EQ(html.find("<script>alert(1)"), std::string::npos);
    EXPECT_EQ(html.find("</script><b>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    // Parsing the JSON undoes its escapes, so comparing with the original name shows that the
    // escaping changed the spelling and not the value.
    EXPECT_EQ(PageData(html)["eventNames"][0], "</script><b>") << "names reach the script intact";
}

/// How often `needle` occurs in `text`, in any case.
std::size_t CountIgnoringCase(std::string text, std::string needle) {
    const auto lower = [](std::string& s) {
        // The parameter is an unsigned char because tolower is undefined for negative values other
        // than EOF, which a plain char can hold for bytes above 127.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    };
    // Both arguments were taken by value, so lowering them leaves the caller's strings alone.
    lower(text);
    lower(needle);
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ReportPage, NoStoredTextEndsTheScriptElementThatCarriesIt) {
    // Each of these would end a script element early, or start an escaped state in it: the parser
    // reads an end tag in any case, and ended by a blank or a slash as well as by ">".
    for (const std::string name : {"</script x", "</SCRIPT/", "</ScRiPt\t>", "<!--<script>", "</script>"}) {
        SCOPED_TRACE(name);
        App::ReportData data;
        data.events = 1;
        data.eventCounts = {{name, 1}};
        data.eventsPerPass = {std::vector<std::int32_t>(1, 1)};
        const std::string html = App::ReportPage::Render(data);
        // The page's own elements come in pairs, so the counts are equal unless a name adds to one
        // side: an unescaped "</script x" would add an end tag without a start, and "<!--<script>"
        // the reverse.
        EXPECT_EQ(CountIgnoringCase(html, "</script"), CountIgnoringCase(html, "<script"))
            << "only the page's own script elements open and close";
        // Checked apart from the tag counts, since an opened comment inside a script changes how
        // the parser treats the script tags that follow.
        EXPECT_EQ(CountIgnoringCase(html, "<!--"), 0u);
        EXPECT_EQ(PageData(html)["eventNames"][0], name) << "the name reaches the script intact";
    }
}

// --- In a real browser --------------------------------------------------------------------------

using Testing::BrowserStatus;
using Testing::FindChromium;
using Testing::StatusField;

TEST_F(ReportOfARun, HeadlessChromiumDrawsEveryPlotWithoutScriptErrors) {
    // An empty path means that no browser was found; the test is then skipped, not failed, so the
    // suite also runs on machines without Chromium.
    const std::string chromium = FindChromium();
    if (chromium.empty()) {
        GTEST_SKIP()
            << "no chromium on PATH and MOSQUITO_CHROMIUM unset (scripts/setup installs Debian's chromium)";
    }
    Testing::TempDirectory out;
    std::ostringstream ignored;
    const std::string full = out / "report.html";
    ASSERT_EQ(App::RunReportCommand({"--data-dir", folder->String(), "--out", full}, ignored, ignored), 0);
    // A second page, made from an empty data folder, for the check at the end that the script also
    // copes with having nothing to draw.
    const std::string empty = out / "empty.html";
    fs::create_directory(out.Path() / "none");
    ASSERT_EQ(App::RunReportCommand({"--data-dir", out / "none", "--out", empty}, ignored, ignored), 0);

    std::string browserLog;
    const std::string status = BrowserStatus(chromium, full, browserLog);
    // An empty status means that the page did not get as far as reporting, so the fields below
    // would have nothing to read; the browser's own output is the best hint left.
    ASSERT_FALSE(status.empty()) << "the page never finished drawing; chromium said:\n" << browserLog;
    EXPECT_EQ(StatusField(status, "errors"), "0") << status;
    EXPECT_EQ(StatusField(status, "plots"), "5") << status;
    // Drawn and expected plots are reported separately, so a plot that is silently left out shows
    // up as a difference.
    EXPECT_EQ(StatusField(status, "expected"), "5") << status;
    // One number per plot, separated by commas. A text such as "900,1200" would count as two plots
    // and fail the check for 5 after the loop, which also catches an empty field, for which the
    // loop body does not run at all.
    std::stringstream pixels(StatusField(status, "pixels"));
    int plots = 0;
    for (std::string count; std::getline(pixels, count, ',');) {
        ++plots;
        // Asks for a fair amount of drawn pixels, since a plot can exist without errors and still
        // show no series.
        EXPECT_GT(std::stol(count), 500) << "plot " << plots << " shows its series: " << status;
    }
    EXPECT_EQ(plots, 5) << status;
    EXPECT_EQ(StatusField(status, "overflow"), "0") << status;

    // A phone-sized window (headless Chromium's windows are at least 500 px wide, so the page is seen
    // through a frame 420 px wide): nothing is wider than it, and every plot's legend lists its series
    // (the level time plot its line and the failures) without a pointer over it.
    const std::string phone = Testing::PhoneFrame(out.String(), "report.html", 420);
    const std::string narrow = BrowserStatus(chromium, phone, browserLog);
    ASSERT_FALSE(narrow.empty()) << browserLog;
    EXPECT_EQ(StatusField(narrow, "errors"), "0") << narrow;
    // Confirms that the page was really laid out at 420 px; without this the overflow check after
    // it could pass at a wider size.
    EXPECT_EQ(StatusField(narrow, "width"), "420") << narrow;
    EXPECT_EQ(StatusField(narrow, "overflow"), "0") << narrow;
    // One number per plot, giving the entries in its legend, so adding or removing a series means
    // changing this list.
    EXPECT_EQ(StatusField(narrow, "legends"), "2,5,7,2,8") << narrow;

    const std::string emptyStatus = BrowserStatus(chromium, empty, browserLog);
    ASSERT_FALSE(emptyStatus.empty()) << browserLog;
    // No plots and no errors: with no events the script must finish normally instead of failing on
    // absent data.
    EXPECT_EQ(StatusField(emptyStatus, "plots"), "0") << emptyStatus;
    EXPECT_EQ(StatusField(emptyStatus, "errors"), "0") << emptyStatus;
}

} // namespace
