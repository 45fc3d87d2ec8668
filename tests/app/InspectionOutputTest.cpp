// The inspection commands and the game's progress lines, run as the real program: the commands only
// read the data folder, and output that cannot be written is a failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ReadFileBytes.h"
#include "support/ShellRun.h"
#include "support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using Testing::ChildProcess;
using Testing::RunShell;
using Testing::ShellQuoted;
using Testing::ShellRun;

/// Every file of a folder with its bytes: what an inspection must leave as it found it.
std::map<std::string, std::vector<std::uint8_t>> Snapshot(const fs::path& folder) {
    // Only the folder's direct entries are listed, keyed by bare file name, so comparing two
    // snapshots notices an added or removed file as well as changed bytes. Timestamps are not part
    // of it.
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // A file that yields no bytes is still entered, with an empty value, so its name takes
        // part in the comparison.
        files[entry.path().filename().string()] =
            Testing::ReadFileBytes(entry.path()).value_or(std::vector<std::uint8_t>{});
    }
    return files;
}

// The path comes from a macro that has to be defined when this test is compiled.
const std::string kGame = MOSQUITO_GAME_PROGRAM;

// Each entry starts with its verb, and options follow after the first space, because Inspect
// splits there. The report command is not in this list since it also writes a page; tests that
// need it pass their own --out.
const std::vector<std::string> kInspections = {"save",
                                               "events",
                                               "events --last 2",
                                               "events --json",
                                               "events --json --user-properties",
                                               "events --attribution"};

/// A data folder that a short headless game has written, as a player's would be.
class InspectionOutputTest : public testing::Test {
protected:
    void SetUp() override {
        // Two completed levels are the baseline that later tests rely on: the save then shows
        // levelIndex: 2.
        const ShellRun game = RunShell(Game() + " --headless --levels 2 --stand-in-levels --level-seconds 0.5");
        ASSERT_EQ(game.status, 0) << game.out;
        ASSERT_TRUE(fs::exists(data / "settings.sqlite"));
        // This overload of file_size throws for a missing file, so the settings log has to exist
        // and be empty.
        ASSERT_EQ(fs::file_size(data / "settings.sqlite-wal"), 0u) << "the game's close empties the log";
    }

    // Both paths are quoted for the shell. Callers append further options and redirections as
    // plain text.
    std::string Game() const { return ShellQuoted(kGame) + " --data-dir " + ShellQuoted(data.String()); }
    /// `inspection` with its options and the data folder, stderr into err.txt outside the folder.
    std::string Inspect(const std::string& inspection) const {
        // For "events --last 2" the verb is "events" and the rest is " --last 2", with its leading
        // space. For "save" find returns npos, so the verb is the whole string and the rest is
        // empty.
        const std::string verb = inspection.substr(0, inspection.find(' '));
        const std::string rest = inspection.size() > verb.size() ? inspection.substr(verb.size()) : "";
        // The space before "2>" matters: without it, the 2 of "--last 2" would run into the
        // redirection. Stdout stays free, so a caller can still append " >/dev/full".
        return ShellQuoted(kGame) + " " + verb + " --data-dir " + ShellQuoted(data.String()) + rest + " 2>" +
               ShellQuoted(errFile);
    }
    // Each redirection truncates err.txt, so this returns the stderr of the latest command that
    // wrote there. A file that cannot be read gives an empty string.
    std::string ErrText() const {
        const std::vector<std::uint8_t> bytes =
            Testing::ReadFileBytes(errFile).value_or(std::vector<std::uint8_t>{});
        return std::string(bytes.begin(), bytes.end());
    }

    Testing::TempDirectory data;
    // Error output and report pages go here, because writing them into the data folder would
    // itself change its snapshot.
    Testing::TempDirectory scratch;
    // Members are initialised in declaration order, so this has to stay below scratch, whose path
    // it uses.
    std::string errFile = scratch / "err.txt";
};

TEST_F(InspectionOutputTest, InspectingANormalFolderChangesNothing) {
    // Taken once and compared after every inspection, so the trace names the first command that
    // changed something.
    const auto before = Snapshot(data.Path());
    for (const std::string& inspection : kInspections) {
        SCOPED_TRACE(inspection);
        const ShellRun run = RunShell(Inspect(inspection));
        EXPECT_EQ(run.status, 0) << ErrText();
        EXPECT_EQ(Snapshot(data.Path()), before) << "files were changed, added or removed";
    }
}

TEST_F(InspectionOutputTest, AKilledGamesFolderWithItsWriteAheadLogsIsReadAndLeftByteForByte) {
    // Killed in mid-play, the stores keep their write-ahead logs and their -shm index files.
    ChildProcess game(kGame, {"--data-dir", data.String(), "--headless", "--stand-in-levels",
                              "--level-seconds", "0.05", "--levels", "100000"});
    ASSERT_TRUE(game.Started());
    // One deadline covers all the lines together, not 60 seconds for each. The 100000 levels asked
    // for keep the game busy until it is killed.
    const auto deadline = ChildProcess::Clock::now() + std::chrono::seconds(60);
    int levels = 0;
    // The count is tested before the read, so the fifth level line ends the loop without waiting
    // for another.
    for (std::string line; levels < 5 && game.ReadLine(deadline, line);) {
        levels += line.rfind("level ", 0) == 0;
    }
    ASSERT_EQ(levels, 5);
    game.Kill();
    ASSERT_TRUE(fs::exists(data / "analytics.sqlite-wal"));
    std::vector<std::string> inspections = kInspections;
    // The page path is quoted here because Inspect pastes options into the command unchanged. The
    // first space still follows "report", even if the path contains spaces.
    inspections.push_back("report --out " + ShellQuoted(scratch / "report.html"));
    // The order matters: the first pass needs the index files the killed game left, and the second
    // deletes them for good.
    for (const bool withIndexFiles : {true, false}) {
        SCOPED_TRACE(withIndexFiles ? "with the -shm files" : "without them");
        if (!withIndexFiles) {
            for (const char* name :
                 {"settings.sqlite-shm", "analytics.sqlite-shm", "attribution.sqlite-shm"}) {
                // Removing a file that does not exist returns false and does not throw, so a store
                // without an index file is no problem.
                fs::remove(data / name);
            }
        }
        // Taken after the removal, so an inspection that creates a -shm file again fails the
        // comparison. SQLite normally creates one when it opens a database in write-ahead mode.
        const auto before = Snapshot(data.Path());
        for (const std::string& inspection : inspections) {
            SCOPED_TRACE(inspection);
            const ShellRun run = RunShell(Inspect(inspection));
            EXPECT_EQ(run.status, 0) << ErrText();
            EXPECT_EQ(Snapshot(data.Path()), before) << "files were changed, added or removed";
        }
        // A command that ignored the logs could still exit with 0 and leave the files alone, so
        // the printed lines are counted too.
        const ShellRun events = RunShell(Inspect("events"));
        EXPECT_GE(std::count(events.out.begin(), events.out.end(), '\n'), 5)
            << "the events still in the write-ahead log are read: " << events.out;
    }
}

TEST_F(InspectionOutputTest, DamagedStoresAreReportedAndLeftAsTheyAre) {
    for (const char* name : {"settings.sqlite", "analytics.sqlite", "attribution.sqlite"}) {
        // The text replaces the whole file and lacks the header that an SQLite database begins
        // with. The temporary stream closes at the end of the statement, before the snapshot reads
        // the file.
        std::ofstream(data / name, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
    }
    const auto before = Snapshot(data.Path());
    for (const std::string& inspection : kInspections) {
        SCOPED_TRACE(inspection);
        const ShellRun run = RunShell(Inspect(inspection));
        EXPECT_EQ(run.status, 1) << run.out;
        EXPECT_NE(ErrText().find("sqlite"), std::string::npos) << ErrText();
        EXPECT_EQ(Snapshot(data.Path()), before) << "a damaged store was moved, repaired or replaced";
    }
}

TEST_F(InspectionOutputTest, AReadOnlyFolderShowsTheStoredValues) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    // Execute permission is needed to open files inside the folder by name; without write
    // permission no file can be created or removed there.
    fs::permissions(data.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    const ShellRun save = RunShell(Inspect("save"));
    const ShellRun events = RunShell(Inspect("events --last 1"));
    // Write permission comes back before the checks, so the folder's contents can be deleted
    // afterwards whatever the outcome.
    fs::permissions(data.Path(), fs::perms::owner_all);
    EXPECT_EQ(save.status, 0) << ErrText();
    EXPECT_NE(save.out.find("levelIndex: 2"), std::string::npos) << save.out;
    EXPECT_EQ(events.status, 0);
    // One event is one line, so "--last 1" must print exactly one newline.
    EXPECT_EQ(std::count(events.out.begin(), events.out.end(), '\n'), 1) << events.out;
}

TEST_F(InspectionOutputTest, WithoutADataHomeTheCommandsRefuseLikeTheGame) {
    for (const std::string verb : {"save", "events", "report"}) {
        SCOPED_TRACE(verb);
        // Game() would add --data-dir, so the command is spelled out. Running inside scratch means
        // that a fallback to the current folder would leave a visible entry there.
        const ShellRun run = RunShell("cd " + ShellQuoted(scratch.String()) + " && env -u HOME -u XDG_DATA_HOME " +
                                   ShellQuoted(kGame) + " " + verb + " 2>" + ShellQuoted(errFile));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(ErrText().find("no data folder"), std::string::npos) << ErrText();
        EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path()), fs::directory_iterator()), 1)
            << "something besides err.txt was made in the current folder";
    }
}

TEST_F(InspectionOutputTest, EveryCommandRefusesAMissingDataFolderAlike) {
    for (const std::string verb : {"save", "events", "report"}) {
        SCOPED_TRACE(verb);
        const ShellRun run = RunShell("cd " + ShellQuoted(scratch.String()) + " && " + ShellQuoted(kGame) + " " + verb +
                                   " --data-dir " + ShellQuoted(data / "missing") + " 2>" + ShellQuoted(errFile));
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(ErrText().find("no data folder at " + (data / "missing")), std::string::npos) << ErrText();
        // The parent folder exists, so creating "missing" would have been possible; the command
        // must refuse without making it.
        EXPECT_FALSE(fs::exists(data / "missing"));
    }
}

TEST_F(InspectionOutputTest, EveryCommandHasItsHelpAndTheProgramItsVersion) {
    for (const std::string verb : {"save", "events", "report"}) {
        SCOPED_TRACE(verb);
        const ShellRun run = RunShell(ShellQuoted(kGame) + " " + verb + " --help");
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.starts_with("usage: mosquito " + verb)) << run.out;
        EXPECT_NE(run.out.find("--data-dir DIR"), std::string::npos) << run.out;
    }
    const ShellRun version = RunShell(ShellQuoted(kGame) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("mosquito ")) << version.out;
    // Frame 3 lies beyond the single frame played, yet the option earns a warning and the exit
    // status stays 0.
    const ShellRun warned = RunShell(Game() + " --headless --frames 1 --at-frame 3 2>" + ShellQuoted(errFile));
    EXPECT_EQ(warned.status, 0);
    EXPECT_NE(ErrText().find("warning: --at-frame has no effect without --screenshot"), std::string::npos)
        << ErrText();
}

TEST_F(InspectionOutputTest, AReportToAFullStdoutFailsTheCommand) {
    // Every write to /dev/full fails with "no space left". Buffered output may meet that error
    // only when it is flushed, so the command has to notice failures that late.
    const ShellRun run = RunShell(Inspect("report --out -") + " >/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(ErrText().find("cannot write the page to stdout"), std::string::npos) << ErrText();
    // The page goes to a file, but the line that says so cannot be written.
    const ShellRun toFile = RunShell(Inspect("report --out " + ShellQuoted(scratch / "r.html")) + " >/dev/full");
    EXPECT_EQ(toFile.status, 1);
    EXPECT_NE(ErrText().find("cannot write to stdout"), std::string::npos) << ErrText();
    EXPECT_TRUE(fs::exists(scratch / "r.html"));
}

TEST_F(InspectionOutputTest, OutputThatCannotBeWrittenFailsTheCommand) {
    for (const std::string& inspection : kInspections) {
        SCOPED_TRACE(inspection);
        // A headless run sets no user properties: that inspection has nothing to write, and writing
        // nothing cannot fail. Every other one prints.
        const bool prints = inspection.find("--user-properties") == std::string::npos;
        const ShellRun run = RunShell(Inspect(inspection) + " >/dev/full");
        const std::string said = ErrText();
        EXPECT_EQ(run.status, prints ? 1 : 0) << said;
        // Both sides are booleans: the message must appear exactly when the inspection prints.
        // "save" expects status 1 and the message, "events --json --user-properties" status 0 and
        // no message.
        EXPECT_EQ(said.find("cannot write") != std::string::npos, prints) << said;
    }
}

TEST_F(InspectionOutputTest, AClosedStdoutEndsTheGameWithItsStoresClosed) {
    const std::string statusFile = scratch / "status.txt";
    // A pipeline normally reports the status of head, so the braces let the shell store the game's
    // own status in a file. Head leaves after one line, and the game's later writes meet a closed
    // pipe.
    const ShellRun run = RunShell("{ " + Game() + " --headless --levels 50 --stand-in-levels 2>" +
                               ShellQuoted(errFile) + "; echo $? >" + ShellQuoted(statusFile) + "; } | head -1");
    EXPECT_NE(run.out.find("level "), std::string::npos) << run.out;
    std::ifstream statusIn(statusFile);
    // The -1 survives if the status file cannot be opened, and then the check below fails.
    int status = -1;
    statusIn >> status;
    EXPECT_EQ(status, 1) << "killed by SIGPIPE is 141; " << ErrText();
    EXPECT_NE(ErrText().find("cannot write to stdout"), std::string::npos) << ErrText();
    // Closed stores leave no commit in a log: the settings store keeps its log file, empty.
    for (const char* name : {"settings.sqlite", "analytics.sqlite", "attribution.sqlite"}) {
        const fs::path log = data / (std::string(name) + "-wal");
        // The existence test comes first because file_size would throw for a missing log.
        EXPECT_TRUE(!fs::exists(log) || fs::file_size(log) == 0) << name;
    }
    const ShellRun save = RunShell(Inspect("save"));
    EXPECT_EQ(save.status, 0) << ErrText();
    // SetUp left the index at 2, so it must have moved on. The newline in the search text keeps a
    // value such as 23 from matching.
    EXPECT_EQ(save.out.find("levelIndex: 2\n"), std::string::npos) << "the level reached was not stored";
    EXPECT_EQ(RunShell(Inspect("events --last 1")).status, 0) << ErrText();
}

} // namespace
