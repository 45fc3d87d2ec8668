/*
 * Exercises Engine::FileSystem against real files in a fresh temporary folder, from plain round
 * trips to failed writes, path queries and a writer killed mid-work. Most tests queue a request
 * and then run the Dispatcher, because a result reaches its callback when the dispatcher runs and
 * not when the disk work ends. The fixture's Write and Read hide that wait by pumping until the
 * callback has come, while the tests about threads and order drive the dispatcher themselves. File
 * contents are often checked with plain streams as well, so that an error shared by the tested
 * read and write cannot hide itself. Destroying the FileSystem finishes the queued work, and
 * several tests and the teardown rely on this.
 */
#include "platform/fs/FileSystem.h"

#include "platform/core/Dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/DispatcherPump.h"
#include "support/ReadFileBytes.h"

namespace {

using Bytes = Engine::FileSystem::Bytes;
namespace fs = std::filesystem;

using Testing::PumpUntil;

/// The file's bytes, or none when there is no such file.
Bytes ReadBytes(const fs::path& path) {
    return Testing::ReadFileBytes(path).value_or(Bytes{});
}

// Prepares files without going through the FileSystem under test; trunc drops whatever the file
// held before.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// Compares contents without printing megabytes on a mismatch.
testing::AssertionResult SameBytes(const std::optional<Bytes>& actual, const Bytes& expected) {
    if (!actual) {
        return testing::AssertionFailure() << "no bytes, expected " << expected.size();
    }
    // The sizes must match before std::mismatch runs, since its three-iterator form reads as many
    // elements from the second range as the first one has.
    if (actual->size() != expected.size()) {
        return testing::AssertionFailure() << actual->size() << " bytes, expected " << expected.size();
    }
    const auto mismatch = std::mismatch(actual->begin(), actual->end(), expected.begin());
    if (mismatch.first != actual->end()) {
        return testing::AssertionFailure()
               << "first difference at byte " << (mismatch.first - actual->begin());
    }
    return testing::AssertionSuccess();
}

void ExpectNoError(const std::optional<Engine::Error>& error) {
    // The streamed part is evaluated only when the expectation fails, that is when an error is
    // present, so an empty optional is never dereferenced here.
    EXPECT_FALSE(error.has_value()) << error->message;
}

Bytes BytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes Filled(std::size_t size, std::uint8_t value) {
    return Bytes(size, value);
}

// Names of the folder's direct entries, subfolders and dot files included, so a leftover temporary
// file shows up whatever it is called. Sorted because directory_iterator promises no order.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

fs::path MakeTemporaryFolder() {
    // mkdtemp replaces the six X characters in place, so the string holds the real folder name
    // afterwards.
    std::string pattern = (fs::path(testing::TempDir()) / "mosquito-fs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        // ADD_FAILURE records the failure and carries on; the fatal FAIL would not compile in a
        // function that returns a value.
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
    }
    return pattern;
}

// Gives each test its own folder, dispatcher and FileSystem with the default worker.
class FileSystemTest : public testing::Test {
protected:
    void TearDown() override {
        // Must come before remove_all: the destructor completes queued writes, which could
        // otherwise still be creating files in the folder while it is being deleted.
        fileSystem.reset();
        fs::remove_all(folder);
    }

    /// Writes through the worker and waits for the callback; the error it received.
    std::optional<Engine::Error> Write(const fs::path& path, Bytes bytes) {
        bool called = false;
        std::optional<Engine::Error> result;
        fileSystem->WriteAsync(path.string(), std::move(bytes), [&](std::optional<Engine::Error> error) {
            called = true;
            result = std::move(error);
        });
        // A callback that never comes is reported here, since the empty result returned in that
        // case looks just like a successful write.
        EXPECT_TRUE(PumpUntil(dispatcher, [&] { return called; })) << "no write callback for " << path;
        return result;
    }

    Engine::FileSystem::ReadOutcome Read(const fs::path& path) {
        bool called = false;
        Engine::FileSystem::ReadOutcome result;
        fileSystem->ReadAsync(path.string(),
                              [&](std::optional<Bytes> bytes, std::optional<Engine::Error> error) {
                                  called = true;
                                  // Keeps both callback arguments, so a test can check that bytes
                                  // and error agree with each other.
                                  result = {std::move(bytes), std::move(error)};
                              });
        EXPECT_TRUE(PumpUntil(dispatcher, [&] { return called; })) << "no read callback for " << path;
        return result;
    }

    // Members are built in this order and destroyed in reverse: the FileSystem takes the
    // dispatcher in its constructor, so the dispatcher has to be declared before it and outlive
    // it.
    fs::path folder = MakeTemporaryFolder();
    Engine::Dispatcher dispatcher;
    std::unique_ptr<Engine::FileSystem> fileSystem = std::make_unique<Engine::FileSystem>(dispatcher);
};

TEST_F(FileSystemTest, WrittenBytesReadBackExactlyAndLeaveNoTemporaryFile) {
    Bytes binary;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int value = 0; value < 256; ++value) {
        binary.push_back(static_cast<std::uint8_t>(value));
    }
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"text", BytesOf("{\"level\":3}\n")},
        {"every byte value", binary},
        {"larger than one write", Filled(3 * 1024 * 1024 + 17, 0xA5)},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // All cases share one target, so each case after the first also replaces the content of
        // the one before, and the folder must still hold a single entry.
        const fs::path target = folder / "save.bin";
        ExpectNoError(Write(target, testCase.bytes));
        EXPECT_TRUE(SameBytes(ReadBytes(target), testCase.bytes));
        const Engine::FileSystem::ReadOutcome outcome = Read(target);
        ExpectNoError(outcome.error);
        EXPECT_TRUE(SameBytes(outcome.bytes, testCase.bytes));
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"save.bin"});
    }
}

TEST_F(FileSystemTest, ShorterContentReplacesLongerOneAndPermissionsStay) {
    const fs::path target = folder / "settings.json";
    // 4096 bytes give way to 5; if the old file were overwritten in place without being cut, 4091
    // old bytes would remain behind the new ones.
    WriteBytes(target, Filled(4096, 'x'));
    // A mode that differs from the 0644 a new file gets under the common umask 022, so permissions
    // lost in the replacement would be noticed.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

    ExpectNoError(Write(target, BytesOf("short")));

    EXPECT_EQ(ReadBytes(target), BytesOf("short"));
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // st_mode also carries the file type; the mask leaves the permission, set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(FileSystemTest, WriteIntoMissingFolderFailsWithPathAndReasonAndCreatesNothing) {
    const fs::path target = folder / "missing" / "save.json";

    const std::optional<Engine::Error> error = Write(target, BytesOf("data"));

    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->message.find(target.string()), std::string::npos) << error->message;
    EXPECT_NE(error->message.find("No such file or directory"), std::string::npos) << error->message;
    // The missing parent must not be created as a side effect of the failed write.
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(FileSystemTest, WriteOverADirectoryFailsAndRemovesTheTemporaryFile) {
    fs::create_directory(folder / "taken");

    const std::optional<Engine::Error> error = Write(folder / "taken", BytesOf("data"));

    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->message.find((folder / "taken").string()), std::string::npos) << error->message;
    EXPECT_TRUE(fs::is_directory(folder / "taken"));
    // Only the directory may remain, so any file written on the way to the failure has to be gone.
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"taken"});
}

// The file-size limit makes the write fail after part of the content is on the disk, as a full disk
// would; the old content must survive and the partial file must not stay behind.
TEST_F(FileSystemTest, WriteThatFailsMidwayKeepsOldContentAndRemovesTheTemporaryFile) {
    const fs::path target = folder / "save.json";
    const Bytes old = BytesOf("old content");
    WriteBytes(target, old);

    // The limit applies to the whole process, which is why setting it on this thread also affects
    // the worker's writes.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write call fails with EFBIG instead, whose text is the "File too large"
    // expected below.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without privileges. The 65536 bytes written below are 16 times what is allowed.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Write returns after the callback has come, so the worker has met the limit before it is
    // lifted. The limit and handler are restored ahead of the assertions, since a failing ASSERT
    // leaves the test at once.
    const std::optional<Engine::Error> error = Write(target, Filled(64 * 1024, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->message.find("File too large"), std::string::npos) << error->message;
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"save.json"});
}

TEST_F(FileSystemTest, ReadFailuresGiveNoBytesAndAnErrorNamingThePath) {
    fs::create_directory(folder / "folder");
    // Three ways to fail: no such file, a path that is a directory, and a parent folder that does
    // not exist.
    const fs::path cases[] = {folder / "missing.json", folder / "folder", folder / "missing" / "x.json"};
    for (const fs::path& path : cases) {
        SCOPED_TRACE(path.string());
        const Engine::FileSystem::ReadOutcome outcome = Read(path);
        EXPECT_FALSE(outcome.bytes.has_value());
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_NE(outcome.error->message.find(path.string()), std::string::npos) << outcome.error->message;
    }
}

TEST_F(FileSystemTest, CallbacksRunOnTheDispatcherThreadOnlyWhenItRuns) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> threads;
    fileSystem->WriteAsync((folder / "a").string(), BytesOf("a"), [&](std::optional<Engine::Error>) {
        threads.push_back(std::this_thread::get_id());
    });
    // A request that fails has to take the same route to its callback as one that succeeds.
    fileSystem->WriteAsync(
        (folder / "missing" / "b").string(), BytesOf("b"),
        [&](std::optional<Engine::Error>) { threads.push_back(std::this_thread::get_id()); });
    fileSystem->ReadAsync((folder / "a").string(), [&](std::optional<Bytes>, std::optional<Engine::Error>) {
        threads.push_back(std::this_thread::get_id());
    });
    // Let the worker finish everything: the callbacks wait in the dispatcher until it runs.
    fileSystem.reset();
    // The worker has finished by now, so an entry here would mean that a callback ran outside the
    // dispatcher.
    EXPECT_TRUE(threads.empty());

    // The callbacks still run after their FileSystem is gone, so they may not depend on it.
    // RunPending returns how many it ran.
    EXPECT_EQ(dispatcher.RunPending(), 3);
    EXPECT_EQ(threads, std::vector<std::thread::id>(3, mainThread));
}

TEST_F(FileSystemTest, WorkIsDoneInRequestOrder) {
    const fs::path target = folder / "save.json";
    std::vector<std::string> seen;
    // Turns a read without bytes into a visible marker, so that the first read, queued before any
    // write, has its own place in the list.
    const auto record = [&](std::optional<Bytes> bytes, std::optional<Engine::Error>) {
        seen.push_back(bytes ? std::string(bytes->begin(), bytes->end()) : "<none>");
    };
    fileSystem->ReadAsync(target.string(), record);
    // The writes pass an empty callback, so their effect shows only through the reads queued
    // around them.
    fileSystem->WriteAsync(target.string(), BytesOf("first"), {});
    fileSystem->ReadAsync(target.string(), record);
    fileSystem->WriteAsync(target.string(), BytesOf("second"), {});
    fileSystem->ReadAsync(target.string(), record);

    ASSERT_TRUE(PumpUntil(dispatcher, [&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"<none>", "first", "second"}));
}

TEST_F(FileSystemTest, DestructorFinishesEveryQueuedWrite) {
    // A plain int is enough, because the callbacks run on this thread inside RunPending.
    int callbacks = 0;
    for (int index = 0; index < 20; ++index) {
        fileSystem->WriteAsync((folder / std::to_string(index)).string(), BytesOf(std::to_string(index)),
                               [&](std::optional<Engine::Error> error) {
                                   ExpectNoError(error);
                                   ++callbacks;
                               });
    }
    fileSystem.reset();

    for (int index = 0; index < 20; ++index) {
        // The files are checked before the dispatcher runs: the writes must be complete when the
        // destructor returns, whether or not their callbacks have been delivered.
        EXPECT_EQ(ReadBytes(folder / std::to_string(index)), BytesOf(std::to_string(index))) << index;
    }
    EXPECT_EQ(dispatcher.RunPending(), 20);
    EXPECT_EQ(callbacks, 20);
}

TEST_F(FileSystemTest, ExistenceQueriesTellFilesFromDirectories) {
    WriteBytes(folder / "file", BytesOf("x"));
    fs::create_directory(folder / "dir");
    // Links are followed: this one counts as a directory, while the dangling one below is neither
    // file nor directory, because its target does not exist.
    fs::create_directory_symlink(folder / "dir", folder / "link-to-dir");
    fs::create_symlink(folder / "gone", folder / "dangling");
    const struct {
        fs::path path;
        bool file;
        bool directory;
    } cases[] = {
        {folder / "file", true, false},        {folder / "dir", false, true},
        {folder / "link-to-dir", false, true}, {folder / "dangling", false, false},
        {folder / "missing", false, false},    {fs::path(), false, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path.string());
        EXPECT_EQ(Engine::FileSystem::FileExists(testCase.path.string()), testCase.file);
        EXPECT_EQ(Engine::FileSystem::DirectoryExists(testCase.path.string()), testCase.directory);
    }
}

TEST_F(FileSystemTest, DirectoryCreationTimeIsWhenTheDirectoryWasMade) {
    // The two clock readings bracket the creation, so the reported time must fall between them,
    // give or take the slack.
    const auto before = std::chrono::system_clock::now();
    fs::create_directory(folder / "made");
    const auto after = std::chrono::system_clock::now();

    const auto created = Engine::FileSystem::DirectoryCreationTime((folder / "made").string());

    ASSERT_TRUE(created.Ok()) << created.ErrorMessage();
    // The struct keyword is needed because a function of the same name hides the type.
    struct statfs info {};
    ASSERT_EQ(::statfs(folder.c_str(), &info), 0);
    constexpr long kExt4Magic = 0xEF53;
    // A birth time is demanded only where the file system is known to keep one; elsewhere an Ok
    // result without a value passes.
    if (info.f_type == kExt4Magic) {
        EXPECT_TRUE(created->has_value()) << "ext4 records birth times";
    }
    // There are two layers to unwrap: the result, which may be an error, and inside it an
    // optional, which is empty when no creation time is known. Hence the double dereference.
    if (created->has_value()) {
        // File-system clocks tick coarsely, so allow a little slack on both sides.
        EXPECT_GE(**created, before - std::chrono::seconds(1));
        EXPECT_LE(**created, after + std::chrono::seconds(1));
    }
}

TEST_F(FileSystemTest, DirectoryCreationTimeOfAFileOrNothingIsAnError) {
    WriteBytes(folder / "file", BytesOf("x"));
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {
        {folder / "file", "Not a directory"},
        {folder / "missing", "No such file or directory"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path.string());
        const auto created = Engine::FileSystem::DirectoryCreationTime(testCase.path.string());
        // Fatal, because the lines below read the error message, which belongs to a failed result.
        ASSERT_FALSE(created.Ok());
        EXPECT_NE(created.ErrorMessage().find(testCase.path.string()), std::string::npos);
        EXPECT_NE(created.ErrorMessage().find(testCase.reason), std::string::npos) << created.ErrorMessage();
    }
}

// A process killed at any moment of a write leaves the target with either the complete old or the
// complete new content. The child rewrites the file over and over and is killed after a varying delay.
// Without a worker thread (the browser build) the work is done inside the call, in request order,
// and the callbacks still wait for the dispatcher, as they do with the worker.
TEST_F(FileSystemTest, WithoutAWorkerTheWorkIsDoneInOrderAndCallbacksWaitForTheDispatcher) {
    // Replaces the fixture's instance with one that has no worker; both use the same dispatcher.
    fileSystem = std::make_unique<Engine::FileSystem>(dispatcher, false);
    const fs::path target = folder / "save.json";
    std::vector<std::string> seen;
    const auto record = [&](std::optional<Bytes> bytes, std::optional<Engine::Error>) {
        seen.push_back(bytes ? std::string(bytes->begin(), bytes->end()) : "<none>");
    };
    fileSystem->ReadAsync(target.string(), record);
    fileSystem->WriteAsync(target.string(), BytesOf("first"), {});
    fileSystem->ReadAsync(target.string(), record);
    fileSystem->WriteAsync(target.string(), BytesOf("second"), [&](std::optional<Engine::Error> error) {
        ExpectNoError(error);
        // A request from a callback is done at once too.
        fileSystem->ReadAsync(target.string(), record);
    });
    // Read straight from the disk before the dispatcher has run, so nothing but the calls
    // themselves can have done the writes.
    EXPECT_EQ(ReadBytes(target), BytesOf("second")) << "the writes are done when the calls return";
    EXPECT_TRUE(seen.empty()) << "no callback runs inside the call that requested it";

    // Four requests give three callbacks, as the first write has none. The last of them requests
    // another read, whose callback is queued during this run and left for the next one, hence the
    // 1 below.
    EXPECT_EQ(dispatcher.RunPending(), 3);
    EXPECT_EQ(dispatcher.RunPending(), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"<none>", "first", "second"}));
}

// Uses no fixture and the static WriteFile, so no worker thread is involved when the process
// forks; a forked child gets a copy of the calling thread only.
TEST(FileSystemCrash, KilledWriterLeavesCompleteOldOrNewContent) {
    const fs::path folder = MakeTemporaryFolder();
    const fs::path target = folder / "save.bin";
    const Bytes first = Filled(1024 * 1024, 'a');
    // The contents differ in both length and byte value, so a cut or mixed file equals neither of
    // them.
    const Bytes second = Filled(2 * 1024 * 1024 + 5, 'b');
    // The target must hold complete content before the first round, as a child may be killed
    // before it finishes a single write.
    ExpectNoError(Engine::FileSystem::WriteFile(target.string(), first));

    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int iteration = 0; iteration < 10000; ++iteration) {
                // Even iterations write the longer content and odd ones the shorter, so the kill
                // can strike while the file is growing or shrinking.
                Engine::FileSystem::WriteFile(target.string(), iteration % 2 == 0 ? second : first);
            }
            ::_exit(0);
        }
        // The delay grows from 2 ms in round 0 to 35 ms in round 11, which moves the kill to
        // different points of the child's work.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 + 3 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting makes sure that the child is gone before the file is read, and keeps it from
        // lingering as a zombie.
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        const Bytes content = ReadBytes(target);
        EXPECT_TRUE(content == first || content == second) << "size " << content.size();
    }
    // Removes the folder with everything in it, including whatever a killed child may have left
    // beside the target.
    fs::remove_all(folder);
}

} // namespace
