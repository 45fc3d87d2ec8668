/*
 * Checks that a data folder can be held by one game at a time. Acquire returns either a lock,
 * which holds the folder for as long as the object lives, or an error naming the folder and the
 * holding process. The second test goes through RunGame and RunSaveCommand to show that a held
 * folder stops another game but not a command that inspects the save.
 */
#include "app/DataFolderLock.h"

#include "app/GameHost.h"
#include "app/Options.h"
#include "app/SaveCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#include "support/TempDirectory.h"

namespace {

using App::DataFolderLock;

TEST(DataFolderLock, SecondClaimIsRefusedNamingTheFolderAndTheHolderUntilTheFirstEnds) {
    Testing::TempDirectory folder;
    // Wrapped in an optional so that reset() can destroy the lock in the middle of the test and
    // free the folder for the third claim.
    std::optional<Engine::Result<DataFolderLock>> first(DataFolderLock::Acquire(folder.String()));
    ASSERT_TRUE(*first) << first->ErrorMessage();
    EXPECT_TRUE((*first)->Held());

    const Engine::Result<DataFolderLock> second = DataFolderLock::Acquire(folder.String());
    ASSERT_FALSE(second);
    EXPECT_NE(second.ErrorMessage().find(folder.String()), std::string::npos) << second.ErrorMessage();
    // Both claims come from this process, so the holder named is the test's own id, and a second
    // claim is refused even within one process.
    EXPECT_NE(second.ErrorMessage().find("process " + std::to_string(::getpid())), std::string::npos)
        << second.ErrorMessage();

    first.reset();
    const Engine::Result<DataFolderLock> third = DataFolderLock::Acquire(folder.String());
    EXPECT_TRUE(third) << third.ErrorMessage();
}

TEST(DataFolderLock, SecondGameOnAHeldFolderExitsWithStatus1AndTheInspectionCommandsStillWork) {
    Testing::TempDirectory folder;
    App::Options options;
    options.headless = true;
    options.dataDirectory = folder.String();
    options.standInLevels = true;
    options.levels = 1;
    ASSERT_EQ(App::RunGame(options), 0);
    // Taken after a complete run, so that an unchanged size later suggests the refused game left
    // the settings store alone.
    const auto storedSize = std::filesystem::file_size(folder / "settings.sqlite");

    const Engine::Result<DataFolderLock> running = DataFolderLock::Acquire(folder.String());
    ASSERT_TRUE(running) << running.ErrorMessage();
    testing::internal::CaptureStderr();
    EXPECT_EQ(App::RunGame(options), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("in use by another game"), std::string::npos) << said;
    EXPECT_NE(said.find(folder.String()), std::string::npos) << said;
    EXPECT_EQ(std::filesystem::file_size(folder / "settings.sqlite"), storedSize);

    testing::internal::CaptureStdout();
    // The lock in running is still held here. The one level played above is what makes the save
    // print levelIndex: 1.
    EXPECT_EQ(App::RunSaveCommand({"--data-dir", folder.String()}), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("levelIndex: 1"), std::string::npos) << printed;
}

} // namespace
