// The game finds its assets at run time, wherever it is installed: beside itself, in an installation's
// data folder, or where MOSQUITO_ASSETS says; without them it says where it looked.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using Testing::ChildProcess;

struct Ran {
    int status = -1;
    std::string out;
};

Ran Shell(const std::string& command) {
    Ran ran;
    ChildProcess child("/bin/sh", {"-c", command + " 2>&1"});
    const auto deadline = ChildProcess::Clock::now() + std::chrono::seconds(120);
    for (std::string line; child.ReadLine(deadline, line);) {
        ran.out += line + '\n';
    }
    const int wait = child.Wait();
    ran.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
    return ran;
}

TEST(AssetsLocation, TheGameFindsItsAssetsBesideItselfInAnInstallationOrThroughTheVariable) {
    Testing::TempDirectory folder;
    const fs::path bin = folder.Path() / "prefix" / "bin";
    fs::create_directories(bin);
    fs::copy_file(MOSQUITO_GAME_PROGRAM, bin / "mosquito");
    const std::string game = "env -u MOSQUITO_ASSETS '" + (bin / "mosquito").string() +
                             "' --headless --frames 3 --data-dir '" + folder / "data" + "'";

    const Ran missing = Shell(game);
    EXPECT_EQ(missing.status, 1) << missing.out;
    EXPECT_NE(missing.out.find("the assets folder (with Resources/ in it) was not found; looked in " +
                               (bin / "assets").string()),
              std::string::npos)
        << missing.out;

    const Ran variable = Shell("MOSQUITO_ASSETS='" + std::string(MOSQUITO_ASSETS_DIR) + "' " +
                               game.substr(std::string("env -u MOSQUITO_ASSETS ").size()));
    EXPECT_EQ(variable.status, 0) << variable.out;

    const fs::path installed = folder.Path() / "prefix" / "share" / "mosquito";
    fs::create_directories(installed);
    fs::create_directory_symlink(MOSQUITO_ASSETS_DIR, installed / "assets");
    const Ran found = Shell(game);
    EXPECT_EQ(found.status, 0) << found.out;
    EXPECT_NE(found.out.find("ran 3 frames"), std::string::npos) << found.out;
}

} // namespace
