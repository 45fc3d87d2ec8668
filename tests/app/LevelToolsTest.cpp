// The level designer's tools as a designer meets them: the progress lines that name the level played,
// and `mosquito check-levels` on the shipped levels and on a broken copy of them.

#include "app/CheckLevelsCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

const std::string kGame = MOSQUITO_GAME_PROGRAM;

struct GameRun {
    int status = -1;
    std::vector<std::string> lines;
};

/// Runs the game program with `arguments` and collects its stdout lines.
GameRun Game(const std::vector<std::string>& arguments) {
    GameRun run;
    Testing::ChildProcess child(kGame, arguments);
    if (!child.Started()) {
        return run;
    }
    const auto deadline = Testing::ChildProcess::Clock::now() + std::chrono::seconds(120);
    for (std::string line; child.ReadLine(deadline, line);) {
        run.lines.push_back(line);
    }
    const int wait = child.Wait();
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
    return run;
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The lines of `lines` that begin with `prefix`.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

// Two completed levels, then the third fails: the line says "level 3" and its name, not the count of
// the levels completed before it ("level 2"), and so does the log.
TEST(LevelTools, TheProgressLineNamesTheLevelPlayedAsAPlayerCountsIt) {
    Testing::TempDirectory data;
    const GameRun first = Game({"--headless", "--stand-in-levels", "--level-seconds", "0.5", "--levels", "2",
                                "--data-dir", data.String()});
    ASSERT_EQ(first.status, 0);
    const auto completed = Starting(first.lines, "level ");
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_EQ(completed[0].rfind("level 1 (StandInLevel1): completed in ", 0), 0u) << completed[0];
    EXPECT_EQ(completed[1].rfind("level 2 (StandInLevel2): completed in ", 0), 0u) << completed[1];

    const GameRun failed =
        Game({"--headless", "--level-time-limit", "0.5", "--levels", "1", "--data-dir", data.String()});
    ASSERT_EQ(failed.status, 0);
    const auto lines = Starting(failed.lines, "level ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("level 3 (Desk): not finished in 0.5 s in ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(", total play "), std::string::npos) << lines[0];

    const std::string log = ReadText(data.Path() / "mosquito.log");
    EXPECT_NE(log.find("Main: level 3 (Desk) begins"), std::string::npos);
    EXPECT_NE(log.find("Pass: level 3 (Desk): not finished in 0.5 s"), std::string::npos);
}

/// A copy of the shipped levels that a test may break.
class LevelFolderCopy : public testing::Test {
protected:
    void SetUp() override {
        fs::copy(App::ShippedLevelsDirectory(), folder.Path(), fs::copy_options::recursive);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder.Path() / name) << text;
    }
    void Replace(const std::string& name, const std::string& from, const std::string& to) {
        std::string text = ReadText(folder.Path() / name);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        Write(name, text);
    }
    std::string Shown(const std::string& name) const { return folder.String() + "/" + name; }

    Testing::TempDirectory folder;
};

TEST_F(LevelFolderCopy, TheShippedLevelsPass) {
    const App::LevelFolderCheck check = App::CheckLevelFolder(App::ShippedLevelsDirectory());
    EXPECT_TRUE(check.problems.empty()) << check.problems.front();
    EXPECT_GE(check.levelFiles, 5);

    const GameRun run = Game({"check-levels"});
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_NE(run.lines[0].find(" level files, no problems"), std::string::npos) << run.lines[0];
}

// Each problem is one line naming its file (a syntax error with its line and column), whatever else is
// wrong in the folder; the exit status says that there were problems.
TEST_F(LevelFolderCopy, EveryProblemOfABrokenCopyIsOneLine) {
    Replace("02-sofa.json", "\"human\": {", "\"human\" {");
    Replace("04-rug.json", "\"shape\": \"box\"", "\"shape\": \"cube\"");
    Write("levels.json", R"({"levels": ["01-bed.json", "../..", "02-sofa.json", "03-desk.json",
                             "gone.json", "04-rug.json", "05-lounger.json"]})");
    Write("draft.json", "{\"name\": \"Draft\"}");

    // Where the bad shape is, found by the test's own search: its value's line and column.
    const std::string rug = ReadText(folder.Path() / "04-rug.json");
    const std::size_t cube = rug.find("\"cube\"");
    ASSERT_NE(cube, std::string::npos);
    const std::size_t lineStart = rug.rfind('\n', cube) + 1;
    const std::string cubeAt =
        std::to_string(std::count(rug.begin(), rug.begin() + static_cast<long>(cube), '\n') + 1) + ":" +
        std::to_string(cube - lineStart + 1);

    const App::LevelFolderCheck check = App::CheckLevelFolder(folder.String());
    const std::vector<std::string> expected = {
        Shown("levels.json") + ":1:28: levels[1]: '../..' is not a file name in the levels folder",
        Shown("02-sofa.json") + ":3:11: not valid JSON: syntax error while parsing object separator - "
                                "unexpected '{'; expected ':'",
        Shown("gone.json") + ": no such file in the folder",
        Shown("04-rug.json") + ":" + cubeAt +
            ": surroundings[1].shape: unknown shape 'cube' (box, sphere, capsule, cylinder, plane)",
        // A missing member is placed at the object that lacks it.
        Shown("draft.json") + ":1:1: human: missing field",
    };
    EXPECT_EQ(check.problems, expected);

    const GameRun run = Game({"check-levels", folder.String()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.lines, expected);
}

// The designer's working copy plays instead of the shipped levels, and a bad entry of its list costs
// only that entry.
TEST_F(LevelFolderCopy, LevelsDirPlaysTheLevelsOfAnotherFolder) {
    Replace("01-bed.json", "\"name\": \"Bed\"", "\"name\": \"Working Bed\"");
    Write("levels.json", R"({"levels": ["../..", "missing.json", "01-bed.json", "02-sofa.json"]})");
    Testing::TempDirectory data;
    const GameRun run = Game({"--headless", "--levels-dir", folder.String(), "--level-time-limit", "0.5",
                              "--levels", "1", "--data-dir", data.String()});
    EXPECT_EQ(run.status, 0);
    const auto lines = Starting(run.lines, "level ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("level 1 (Working Bed): not finished in 0.5 s", 0), 0u) << lines[0];
    const std::string log = ReadText(data.Path() / "mosquito.log");
    EXPECT_NE(log.find("Level data error, level left out: " + Shown("levels.json") +
                       ": levels[0]: '../..' is not a file name in the levels folder"),
              std::string::npos);
    EXPECT_NE(log.find("Level data error, level left out: " + Shown("missing.json") + ": no such file"),
              std::string::npos);
}

// --level plays one level on every pass; completing it still counts as progress.
TEST(LevelTools, LevelPlaysOnlyTheNamedLevelAndProgressCounts) {
    Testing::TempDirectory data;
    const GameRun run =
        Game({"--headless", "--level", "02-sofa", "--levels", "2", "--data-dir", data.String()});
    EXPECT_EQ(run.status, 0);
    const auto lines = Starting(run.lines, "level ");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("level 1 (Sofa): completed in ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("level 2 (Sofa): completed in ", 0), 0u) << lines[1];
    const GameRun saved = Game({"save", "--data-dir", data.String()});
    EXPECT_NE(std::find(saved.lines.begin(), saved.lines.end(), "levelIndex: 2"), saved.lines.end());

    const GameRun byName = Game({"--headless", "--level", "Desk", "--level-time-limit", "0.5", "--levels",
                                 "1", "--data-dir", data.String()});
    ASSERT_EQ(Starting(byName.lines, "level ").size(), 1u);
    EXPECT_EQ(Starting(byName.lines, "level ")[0].rfind("level 3 (Desk): not finished", 0), 0u);

    const GameRun unknown =
        Game({"--headless", "--level", "Attic", "--levels", "1", "--data-dir", data.String()});
    EXPECT_EQ(unknown.status, 1);
    const GameRun noFolder = Game({"--headless", "--levels-dir", data.String() + "/none", "--levels", "1",
                                   "--data-dir", data.String()});
    EXPECT_EQ(noFolder.status, 1);
}

TEST_F(LevelFolderCopy, AFolderWithoutAListOrOfNothingIsAProblem) {
    fs::remove(folder.Path() / "levels.json");
    const App::LevelFolderCheck noList = App::CheckLevelFolder(folder.String());
    ASSERT_FALSE(noList.problems.empty());
    EXPECT_EQ(noList.problems[0], Shown("levels.json") + ": no such file in the folder");

    const App::LevelFolderCheck noFolder = App::CheckLevelFolder(folder.String() + "/none");
    ASSERT_EQ(noFolder.problems.size(), 1u);
    EXPECT_EQ(noFolder.problems[0].rfind(folder.String() + "/none: not a folder", 0), 0u);

    EXPECT_EQ(Game({"check-levels", "a", "b"}).status, 2);
}

} // namespace
