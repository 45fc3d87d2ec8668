// The report's view per level: the levels that the log names for each pass, their table, and the failed
// passes marked in the plots.

#include "app/ReportLevels.h"

#include "app/GameHost.h"
#include "app/Options.h"
#include "app/ReportData.h"
#include "app/ReportPage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ReportBrowser.h"
#include "support/TempDirectory.h"

namespace {

using Outcome = App::ReportData::Pass::Outcome;

// Sets only the level, the outcome and the time, and leaves the rest of the pass at its defaults.
// A null time makes a pass that has no level time, which a summary must still count.
App::ReportData::Pass Pass(const char* level, Outcome outcome, std::optional<double> seconds) {
    App::ReportData::Pass pass;
    pass.level = level;
    pass.outcome = outcome;
    pass.levelTime = seconds;
    return pass;
}

TEST(ReportLevels, EachLevelNameGetsItsPassesOutcomesAndTimesOfItsCompletions) {
    // The passes are interleaved on purpose, since a summary groups by name and not by neighbours.
    // Bed has times 12 and 10 and one completion without a time, so it counts 3 completions but
    // its mean is (12 + 10) / 2 = 11. Sofa's 60 belongs to a failure and stays out of its mean and
    // best, which are both 20. Its open pass counts as a pass but as neither completion nor
    // failure.
    const std::vector<App::ReportData::Pass> passes = {
        Pass("Bed", Outcome::Completed, 12.0),  Pass("Sofa", Outcome::Failed, 60.0),
        Pass("Sofa", Outcome::Completed, 20.0), Pass("Bed", Outcome::Completed, 10.0),
        Pass("", Outcome::Completed, 5.0),      Pass("Sofa", Outcome::Open, std::nullopt),
        Pass("Desk", Outcome::Failed, 60.0),    Pass("Bed", Outcome::Completed, std::nullopt),
    };
    const std::vector<App::LevelSummary> levels = App::SummariseLevels(passes);
    // Stops the test on a wrong count, because the loop below indexes expected by the size of
    // levels.
    ASSERT_EQ(levels.size(), 4u);
    struct Row {
        std::string name;
        std::int64_t passes, completions, failures;
        std::optional<double> mean, best;
    };
    // The rows stand in the order in which each name first appears in the passes. The empty name
    // gets a row of its own under kUnnamed, and a level without a completion has neither a mean
    // nor a best time.
    const Row expected[] = {
        {"Bed", 3, 3, 0, 11.0, 10.0},
        {"Sofa", 3, 1, 1, 20.0, 20.0},
        {App::LevelSummary::kUnnamed, 1, 1, 0, 5.0, 5.0},
        {"Desk", 1, 0, 1, std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(levels[i].name, expected[i].name);
        EXPECT_EQ(levels[i].passes, expected[i].passes);
        EXPECT_EQ(levels[i].completions, expected[i].completions);
        EXPECT_EQ(levels[i].failures, expected[i].failures);
        EXPECT_EQ(levels[i].meanTime, expected[i].mean);
        EXPECT_EQ(levels[i].bestTime, expected[i].best);
    }
}

/// The data that a page carries for its plots.
nlohmann::json PageData(const std::string& html) {
    const std::string start = "<script>window.reportData = ";
    const std::size_t begin = html.find(start);
    // Searching from begin finds the end of this script and not that of an earlier one. If begin
    // is npos this search gives npos too, so the check below covers both.
    const std::size_t end = html.find(";</script>", begin);
    if (begin == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "the page has no data";
        return {};
    }
    // The length leaves out the assignment in front and the semicolon behind, so that the parser
    // gets the bare JSON value.
    return nlohmann::json::parse(html.substr(begin + start.size(), end - begin - start.size()));
}

// Three runs into one folder: stand-ins that complete, real levels that fail, one real level that
// completes. Each pass is named from its run's log, across the sessions.
class ReportOfThreeRuns : public testing::Test {
protected:
    // Runs once for the whole suite, as the three games are shared by its tests, which only read
    // the folder. The same options object is used throughout, so the seed and the folder carry
    // over and the sessions pile up in one place. The order matters: the second run plays the
    // level that the first run's three completions lead to.
    static void SetUpTestSuite() {
        folder = new Testing::TempDirectory();
        App::Options options;
        options.headless = true;
        options.dataDirectory = folder->String();
        options.seed = 3;
        options.levels = 3;
        options.standInLevels = true;
        options.levelSeconds = 2.0;
        ASSERT_EQ(App::RunGame(options), 0);
        options.standInLevels = false;
        options.levels = 2;
        // Half a second is too short for either of the two levels to be completed, so both passes
        // end as failures.
        options.levelTimeLimit = 0.5;
        ASSERT_EQ(App::RunGame(options), 0);
        options.levels = 1;
        options.levelTimeLimit = 60.0;
        options.levelName = "Sofa";
        ASSERT_EQ(App::RunGame(options), 0);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static Testing::TempDirectory* folder;
};

// A static member needs this definition outside the class. It stays null until SetUpTestSuite
// fills it and is null again after the teardown.
Testing::TempDirectory* ReportOfThreeRuns::folder = nullptr;

TEST_F(ReportOfThreeRuns, EveryPassIsNamedFromItsRunsLog) {
    const App::ReportData data = App::ReportData::Gather(folder->String());
    std::vector<std::string> names;
    for (const auto& pass : data.passes) {
        names.push_back(pass.level);
    }
    // After three completions the stored level is the fourth: Rug, failed twice.
    EXPECT_EQ(names, (std::vector<std::string>{"StandInLevel1", "StandInLevel2", "StandInLevel3", "Rug",
                                               "Rug", "Sofa"}));
    const std::vector<App::LevelSummary> levels = App::SummariseLevels(data.passes);
    ASSERT_EQ(levels.size(), 5u);
    EXPECT_EQ(levels[3].name, "Rug");
    EXPECT_EQ(levels[3].failures, 2);
    EXPECT_EQ(levels[3].meanTime, std::nullopt);
    EXPECT_EQ(levels[4].name, "Sofa");
    EXPECT_EQ(levels[4].completions, 1);
    // Without this check two empty times would compare equal on the next line and the test would
    // pass without a time. Sofa has a single completion, so its mean is that pass's own time, pass
    // 5 counted from 0.
    ASSERT_TRUE(levels[4].meanTime);
    EXPECT_EQ(levels[4].meanTime, data.passes[5].levelTime);
}

TEST_F(ReportOfThreeRuns, APassIsNamedFromItsRunEvenAfterTheLogRotated) {
    std::vector<std::string> lines;
    {
        std::ifstream in(folder->String() + "/mosquito.log");
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
    }
    std::vector<std::size_t> runStarts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("SystemService.ManualStart:") != std::string::npos) {
            runStarts.push_back(i);
        }
    }
    // Each run writes the start marker once. The cut below relies on the second and third entries.
    ASSERT_EQ(runStarts.size(), 3u);
    // The first run and the start of the second have rotated out; the older file holds the rest of
    // the second run up to its first pass's end, the current file what follows.
    std::size_t cut = runStarts[1] + 1;
    // Stops at the first failure of the second run, or at the start of the third run if there is
    // none; the assertion after the loop tells the two apart.
    while (cut < runStarts[2] && lines[cut].find("LevelFail: t=") == std::string::npos) {
        ++cut;
    }
    ASSERT_LT(cut, runStarts[2]);
    // Only olderFrom differs between the cases. Passes whose run start is no longer in either file
    // get an empty name instead of a guess, even where later lines of that run survive. The third
    // run starts in the current file, so Sofa is named in both cases.
    const struct {
        const char* name;
        std::size_t olderFrom;
        std::vector<std::string> names;
    } cases[] = {
        {"the second run in full in the older file", runStarts[1], {"", "", "", "Rug", "Rug", "Sofa"}},
        {"the second run's start rotated out", runStarts[1] + 1, {"", "", "", "", "", "Sofa"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::TempDirectory copy;
        // The stores are copied whole, so all six passes are still gathered when the log has lost
        // lines. Working on a copy keeps the shared folder intact for the other tests.
        for (const char* store : {"analytics.sqlite", "attribution.sqlite", "settings.sqlite"}) {
            std::filesystem::copy_file(folder->Path() / store, copy.Path() / store);
        }
        std::ofstream older(copy.String() + "/mosquito.log.1");
        std::ofstream current(copy.String() + "/mosquito.log");
        for (std::size_t i = c.olderFrom; i < lines.size(); ++i) {
            (i <= cut ? older : current) << lines[i] << '\n';
        }
        // Both files are closed first so that their buffered lines are on disk when Gather reads
        // them.
        older.close();
        current.close();
        const App::ReportData data = App::ReportData::Gather(copy.String());
        std::vector<std::string> names;
        for (const auto& pass : data.passes) {
            names.push_back(pass.level);
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(ReportOfThreeRuns, ThePageHasALevelTableAndMarksTheFailedPasses) {
    const App::ReportData data = App::ReportData::Gather(folder->String());
    const std::string html = App::ReportPage::Render(data);
    EXPECT_NE(html.find("<h2>Levels</h2>"), std::string::npos);
    // The cells are passes, completions, failures, mean and best time. The failure count has the
    // extra class only when it is above 0, as the next row shows, and a missing time is a dash.
    EXPECT_NE(
        html.find(
            "<tr><th>Rug</th><td class=\"count\">2</td><td class=\"count\">0</td>"
            "<td class=\"count failed\">2</td><td class=\"count\">–</td><td class=\"count\">–</td></tr>"),
        std::string::npos);
    EXPECT_NE(html.find("<tr><th>StandInLevel1</th><td class=\"count\">1</td><td class=\"count\">1</td>"
                        "<td class=\"count\">0</td>"),
              std::string::npos);
    const nlohmann::json page = PageData(html);
    // These are pass numbers counted from 1, while the columns below are indexed from 0: passes 4
    // and 5 are entries 3 and 4.
    EXPECT_EQ(page["failedPasses"], nlohmann::json::parse("[4, 5]"));
    // The page holds its passes as columns, so the first index picks a series and the second a
    // pass. This series has an entry for each pass, null where the pass did not fail, which keeps
    // it aligned with the others.
    const auto& failed = page["passes"][7];
    ASSERT_EQ(failed.size(), 6u);
    for (std::size_t i = 0; i < failed.size(); ++i) {
        EXPECT_EQ(failed[i].is_null(), i != 3 && i != 4) << "pass " << i + 1;
    }
    EXPECT_EQ(failed[3], page["passes"][1][3]) << "the failure sits on its level time";
    EXPECT_NE(html.find("name=\"viewport\" content=\"width=device-width"), std::string::npos);
}

// Six passes in a phone-sized window: the pass axis has whole-number ticks only, and the two failures
// show in red.
TEST_F(ReportOfThreeRuns, InABrowserThePassTicksAreWholeAndTheFailuresRed) {
    const std::string chromium = Testing::FindChromium();
    if (chromium.empty()) {
        GTEST_SKIP() << "no chromium on PATH and MOSQUITO_CHROMIUM unset";
    }
    Testing::TempDirectory out;
    // The temporary stream closes at the end of this statement, so the page is complete before the
    // browser opens it.
    std::ofstream(out / "report.html") << App::ReportPage::Render(App::ReportData::Gather(folder->String()));
    std::string browserLog;
    const std::string status =
        Testing::BrowserStatus(chromium, Testing::PhoneFrame(out.String(), "report.html", 420), browserLog);
    ASSERT_FALSE(status.empty()) << browserLog;
    EXPECT_EQ(Testing::StatusField(status, "errors"), "0") << status;
    EXPECT_EQ(Testing::StatusField(status, "overflow"), "0") << status;
    std::stringstream ticks(Testing::StatusField(status, "passTicks"));
    int count = 0;
    for (std::string tick; std::getline(ticks, tick, '|');) {
        ++count;
        EXPECT_EQ(tick.find('.'), std::string::npos) << "a pass tick at " << tick << ": " << status;
    }
    // An empty tick list would skip the loop above and its checks, so the count is tested too.
    EXPECT_GE(count, 2) << status;
    EXPECT_GT(std::stoi(Testing::StatusField(status, "failureRed")), 100) << status;

    // Two passes in a wide window, where a plain numeric axis would tick at halves.
    App::ReportData two;
    // The numbers agree with each other: two events of each kind make 4, and each row of
    // eventsPerPass sums to 2.
    two.events = 4;
    two.passes = {Pass("Bed", Outcome::Completed, 12.0), Pass("Sofa", Outcome::Completed, 14.0)};
    two.levelPasses = 2;
    two.eventCounts = {{"level_start", 2}, {"level_end", 2}};
    two.eventsPerPass = {{0, 1, 1}, {0, 1, 1}};
    std::ofstream(out / "two.html") << App::ReportPage::Render(two);
    const std::string wide = Testing::BrowserStatus(chromium, out / "two.html", browserLog);
    ASSERT_FALSE(wide.empty()) << browserLog;
    EXPECT_EQ(Testing::StatusField(wide, "passTicks"), "1|2") << wide;
    // With no failed pass there is no red at all, which shows that the count above 100 on the
    // first page comes from its failures.
    EXPECT_EQ(Testing::StatusField(wide, "failureRed"), "0") << wide;
}

} // namespace
