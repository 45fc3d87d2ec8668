// The game ended at any moment, as the real program: by a quit, a polite signal or a kill, what the
// player earned up to that moment is stored.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/ShellRun.h"
#include "support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using Testing::ChildProcess;
using Testing::RunShell;
using Testing::ShellQuoted;
using Testing::ShellRun;

const std::string kGame = MOSQUITO_GAME_PROGRAM;

/// The level index `mosquito save` reads from `folder`; -1 when it prints none.
int StoredLevelIndex(const std::string& folder) {
    const ShellRun save = RunShell(ShellQuoted(kGame) + " save --data-dir " + ShellQuoted(folder));
    const std::string key = "levelIndex: ";
    const std::size_t at = save.out.find(key);
    if (save.status != 0 || at == std::string::npos || !std::isdigit(save.out[at + key.size()])) {
        ADD_FAILURE() << "mosquito save said: " << save.out;
        return -1;
    }
    return std::stoi(save.out.substr(at + key.size()));
}

TEST(GameEnding, AQuitDuringTheBannerKeepsTheCompletedLevel) {
    Testing::TempDirectory data;
    // 0.5 s of level at 60 frames a second, then the banner's 1.5 s: frame 60 is inside the banner.
    const ShellRun run =
        RunShell(ShellQuoted(kGame) + " --headless --stand-in-levels --level-seconds 0.5 --frames 60 " +
              "--data-dir " + ShellQuoted(data.String()));
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_NE(run.out.find("0 level passes"), std::string::npos)
        << "the run did not end in the banner: " << run.out;
    EXPECT_EQ(StoredLevelIndex(data.String()), 1);
}

TEST(GameEnding, AKillDuringTheBannerKeepsTheCompletedLevel) {
    Testing::TempDirectory data;
    // On the real clock (an offscreen window) the banner lasts 1.5 s of wall time; the log's echo on
    // stdout tells when the level ended.
    ChildProcess game("/bin/sh", {"-c", "SDL_VIDEODRIVER=offscreen exec " + ShellQuoted(kGame) +
                                            " --offscreen --verbose --stand-in-levels --level-seconds 0.3 "
                                            "--data-dir " +
                                            ShellQuoted(data.String()) + " 2>&1"});
    ASSERT_TRUE(game.Started());
    const auto deadline = ChildProcess::Clock::now() + std::chrono::seconds(60);
    bool ended = false;
    std::string said;
    for (std::string line; !ended && game.ReadLine(deadline, line);) {
        said += line + '\n';
        ended = line.find("LevelEnd: t=") != std::string::npos;
        ASSERT_EQ(line.find("level 1 (StandInLevel1): completed"), std::string::npos) << "the banner is over: " << said;
    }
    ASSERT_TRUE(ended) << said;
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // well inside the banner
    const int wait = game.Kill();
    ASSERT_TRUE(WIFSIGNALED(wait) && WTERMSIG(wait) == SIGKILL) << "the game ended before the kill";
    EXPECT_EQ(StoredLevelIndex(data.String()), 1);
}

/// Waits until `path` exists (at most a few seconds) by looking for it as fast as possible.
bool AwaitPath(const fs::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::error_code error;
    while (!fs::exists(path, error)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
    }
    return true;
}

TEST(GameEnding, ATerminationAtTheStartEndsTheRunCleanly) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        Testing::TempDirectory home;
        const fs::path data = home.Path() / "mosquito";
        ChildProcess game(kGame, {"--headless", "--stand-in-levels", "--data-dir", data.string()});
        ASSERT_TRUE(game.Started());
        // The data folder is made before any store opens: the signal arrives while they open.
        ASSERT_TRUE(AwaitPath(data));
        game.Send(signal);
        const int wait = game.Wait();
        ASSERT_TRUE(WIFEXITED(wait)) << "killed by signal " << WTERMSIG(wait);
        EXPECT_EQ(WEXITSTATUS(wait), 0);
        // A closed store leaves no commit in its log (the settings store keeps its log file, empty).
        for (const char* name : {"settings.sqlite-wal", "analytics.sqlite-wal", "attribution.sqlite-wal"}) {
            std::error_code ec;
            EXPECT_TRUE(!fs::exists(data / name) || fs::file_size(data / name, ec) == 0)
                << name << ": a store was left open";
        }
    }
}

TEST(GameEnding, AFirstRunQuitAtOnceKeepsItsInstallEvents) {
    for (const int frames : {1, 3, 10}) {
        SCOPED_TRACE(std::to_string(frames) + " frames");
        Testing::TempDirectory data;
        const ShellRun run = RunShell(ShellQuoted(kGame) + " --headless --stand-in-levels --frames " +
                                   std::to_string(frames) + " --data-dir " + ShellQuoted(data.String()));
        ASSERT_EQ(run.status, 0) << run.out;
        const ShellRun events = RunShell(ShellQuoted(kGame) + " events --data-dir " + ShellQuoted(data.String()));
        EXPECT_EQ(events.status, 0) << events.out;
        EXPECT_NE(events.out.find("qe_first_open version="), std::string::npos) << events.out;
        EXPECT_NE(events.out.find("qe_first_open install_time="), std::string::npos) << events.out;
        EXPECT_NE(events.out.find("qe_session_start"), std::string::npos) << events.out;
    }
}

TEST(GameEnding, AWindowThatCannotOpenEndsTheRunWithAMessage) {
    // No display: the window fails while the human's mesh is still being made on a worker thread.
    Testing::TempDirectory data;
    const ShellRun run = RunShell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + ShellQuoted(kGame) +
                                  " --data-dir " + ShellQuoted(data.String()) + " 2>&1");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("cannot open the game window"), std::string::npos) << run.out;
}

} // namespace
