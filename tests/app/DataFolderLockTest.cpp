/*
 * Checks that one data folder admits one running game at a time, first through claims on the lock
 * itself and then through whole runs of the game. A claim lasts as long as the object that
 * `Acquire` returns, so the tests steer it by object lifetime. Whatever stops the claim, be it
 * another holder, something planted at the lock's path or a file that cannot be opened, has to end
 * in an error that tells the player why. Runs refused this way return 1 and leave the stored
 * settings alone.
 */
#include "app/DataFolderLock.h"

#include "app/GameHost.h"
#include "app/Options.h"
#include "app/SaveCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/ReadFileBytes.h"
#include "support/TempDirectory.h"

namespace {

using App::DataFolderLock;

TEST(DataFolderLock, SecondClaimIsRefusedNamingTheFolderAndTheHolderUntilTheFirstEnds) {
    Testing::TempDirectory folder;
    // The optional lets the test end the claim at a chosen point, with `reset`, instead of at the
    // end of the scope.
    std::optional<Engine::Result<DataFolderLock>> first(DataFolderLock::Acquire(folder.String()));
    ASSERT_TRUE(*first) << first->ErrorMessage();
    EXPECT_TRUE((*first)->Held());

    // Both claims come from this one process, so the lock must conflict even there. POSIX record
    // locks taken with fcntl belong to the whole process and would let this second claim through.
    const Engine::Result<DataFolderLock> second = DataFolderLock::Acquire(folder.String());
    ASSERT_FALSE(second);
    EXPECT_NE(second.ErrorMessage().find(folder.String()), std::string::npos) << second.ErrorMessage();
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
    // A complete run first: it must release its own claim on return, or the next `Acquire` would
    // fail, and it leaves the save that is read at the end.
    ASSERT_EQ(App::RunGame(options), 0);
    const auto storedSize = std::filesystem::file_size(folder / "settings.sqlite");

    // Held until the test ends, so both the refused run and the save command below meet a claimed
    // folder.
    const Engine::Result<DataFolderLock> running = DataFolderLock::Acquire(folder.String());
    ASSERT_TRUE(running) << running.ErrorMessage();
    testing::internal::CaptureStderr();
    EXPECT_EQ(App::RunGame(options), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("in use by another game"), std::string::npos) << said;
    EXPECT_NE(said.find(folder.String()), std::string::npos) << said;
    EXPECT_EQ(std::filesystem::file_size(folder / "settings.sqlite"), storedSize);

    testing::internal::CaptureStdout();
    // Reading the save takes no claim of its own that could be refused: it returns 0 while
    // `running` still holds the folder.
    EXPECT_EQ(App::RunSaveCommand({"--data-dir", folder.String()}), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("levelIndex: 1"), std::string::npos) << printed;
}

/// What is put in the lock file's place before a game claims the folder.
struct PlantedLock {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    void (*plant)(const std::filesystem::path& lock, const std::filesystem::path& victim);
    // Words the refusal must contain.
    const char* said;
};

class LockFileInTheWay : public testing::TestWithParam<PlantedLock> {};

TEST_P(LockFileInTheWay, IsRefusedAndLeftAsItIs) {
    Testing::TempDirectory folder;
    Testing::TempDirectory elsewhere;
    const std::filesystem::path lock = folder.Path() / DataFolderLock::kFileName;
    const std::filesystem::path victim = elsewhere.Path() / "victim.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // anything links to the file.
    std::ofstream(victim) << "keep me";
    GetParam().plant(lock, victim);

    const Engine::Result<DataFolderLock> claim = DataFolderLock::Acquire(folder.String());
    ASSERT_FALSE(claim) << "the game would run unclaimed or through the planted file";
    EXPECT_NE(claim.ErrorMessage().find(lock.string()), std::string::npos) << claim.ErrorMessage();
    EXPECT_NE(claim.ErrorMessage().find(GetParam().said), std::string::npos) << claim.ErrorMessage();
    // A failed read gives an empty vector, which then fails the comparison instead of passing
    // unnoticed.
    const std::vector<std::uint8_t> kept =
        Testing::ReadFileBytes(victim).value_or(std::vector<std::uint8_t>{});
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");

    App::Options options;
    options.headless = true;
    options.dataDirectory = folder.String();
    options.standInLevels = true;
    options.levels = 1;
    testing::internal::CaptureStderr();
    // The same obstacle met through the whole game: it must stop before it creates its settings
    // store.
    EXPECT_EQ(App::RunGame(options), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(lock.string()), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "settings.sqlite")) << "the game ran unclaimed";
}

INSTANTIATE_TEST_SUITE_P(
    Planted, LockFileInTheWay,
    testing::Values(PlantedLock{"SymbolicLink",
                                [](const std::filesystem::path& lock, const std::filesystem::path& victim) {
                                    std::filesystem::create_symlink(victim, lock);
                                },
                                "symbolic link"},
                    PlantedLock{"Folder",
                                [](const std::filesystem::path& lock, const std::filesystem::path&) {
                                    std::filesystem::create_directory(lock);
                                },
                                "not a regular file"},
                    PlantedLock{"Fifo",
                                [](const std::filesystem::path& lock, const std::filesystem::path&) {
                                    // Opening a FIFO for one direction can wait for the other end,
                                    // so a claim that simply opened it might hang instead of being
                                    // refused.
                                    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
                                },
                                "not a regular file"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(DataFolderLock, ALockFileThatCannotBeOpenedIsRefused) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root opens a file of mode 000 all the same";
    }
    Testing::TempDirectory folder;
    const std::filesystem::path lock = folder.Path() / DataFolderLock::kFileName;
    std::ofstream(lock) << "";
    std::filesystem::permissions(lock, std::filesystem::perms::none);
    const Engine::Result<DataFolderLock> claim = DataFolderLock::Acquire(folder.String());
    // Restored before the assertion, which would leave the test early. The claim's error is
    // already held in `claim`.
    std::filesystem::permissions(lock, std::filesystem::perms::owner_all);
    ASSERT_FALSE(claim) << "a second game could claim the folder the same way";
    EXPECT_NE(claim.ErrorMessage().find("Permission denied"), std::string::npos) << claim.ErrorMessage();
}

} // namespace
