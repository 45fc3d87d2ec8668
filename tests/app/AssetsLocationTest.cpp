// The game finds its assets at run time, wherever it is installed: beside itself, in an installation's
// data folder, or where MOSQUITO_ASSETS says; without them it says where it looked.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/ShellRun.h"
#include "support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

TEST(AssetsLocation, TheGameFindsItsAssetsBesideItselfInAnInstallationOrThroughTheVariable) {
    Testing::TempDirectory folder;
    const fs::path bin = folder.Path() / "prefix" / "bin";
    fs::create_directories(bin);
    // The program is copied alone into an empty bin folder, so the first run can find no assets
    // beside it or in an installation's data folder.
    fs::copy_file(MOSQUITO_GAME_PROGRAM, bin / "mosquito");
    // `env -u` drops any MOSQUITO_ASSETS the test itself inherited; otherwise the first run could
    // succeed through it.
    const std::string game = "env -u MOSQUITO_ASSETS '" + (bin / "mosquito").string() +
                             "' --headless --frames 3 --data-dir '" + folder / "data" + "'";

    const Testing::ShellRun missing = Testing::RunShell(game + " 2>&1", std::chrono::seconds(120));
    EXPECT_EQ(missing.status, 1) << missing.out;
    EXPECT_NE(missing.out.find("the assets folder (with Resources/ in it) was not found; looked in " +
                               (bin / "assets").string()),
              std::string::npos)
        << missing.out;

    // The `env -u MOSQUITO_ASSETS ` prefix is cut off here, since env would remove the variable
    // the shell has just set for the command.
    const Testing::ShellRun variable =
        Testing::RunShell("MOSQUITO_ASSETS='" + std::string(MOSQUITO_ASSETS_DIR) + "' " +
                              game.substr(std::string("env -u MOSQUITO_ASSETS ").size()) + " 2>&1",
                          std::chrono::seconds(120));
    EXPECT_EQ(variable.status, 0) << variable.out;

    // This comes last because the link makes the same command that failed above succeed. From
    // prefix/bin the program has to reach prefix/share/mosquito/assets.
    const fs::path installed = folder.Path() / "prefix" / "share" / "mosquito";
    fs::create_directories(installed);
    fs::create_directory_symlink(MOSQUITO_ASSETS_DIR, installed / "assets");
    const Testing::ShellRun found = Testing::RunShell(game + " 2>&1", std::chrono::seconds(120));
    EXPECT_EQ(found.status, 0) << found.out;
    EXPECT_NE(found.out.find("ran 3 frames"), std::string::npos) << found.out;
}

} // namespace
