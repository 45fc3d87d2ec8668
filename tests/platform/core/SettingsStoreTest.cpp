/*
 * Tests the SQLite-backed settings store through its public calls and through the bytes of its
 * files. Most tests open a store on the fixture's path, set values, save, then open again and
 * compare, while the fixture's log collects the lines they check. Others damage the files by hand,
 * or hold a lock through a second SQLite connection. The last one kills a child process during its
 * saves. Block scopes matter: a store writes what is pending and empties its write-ahead log when
 * it closes, so the end of a block decides what is on disk.
 */
#include "platform/core/SettingsStore.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using Engine::LogType;
using Clock = std::chrono::steady_clock;
using Engine::SettingsStore;
using Testing::ChildProcess;

// mkdtemp replaces the six X characters in place, so after the call pattern holds the name of the
// folder that was made. That is why it needs a writable string and why the same string is
// returned.
fs::path MakeTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "mosquito-settings-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
    }
    return pattern;
}

// Opening at the end makes tellg give the file's size. For a file that cannot be opened tellg
// gives -1, which is raised to 0 so that the result is an empty string and not a huge allocation.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// SQLite keeps the numbers in its file headers with the highest byte first: 00 00 10 00 gives
// 4096. The cast to unsigned char matters because a negative char such as 0x80 would set all the
// higher bits of value. The caller must make sure that four bytes exist from at onwards.
std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// Replaces the whole file, which lets the tests read a store's bytes, change some of them and put
// them back.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The same seed gives the same bytes in every run, so a failure can be repeated. The remainder
// plus one lies between 1 and 255, so the result has no zero bytes.
std::string Garbage(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() % 255 + 1);
    }
    return bytes;
}

/// Runs SQL on the file through a connection of its own, as another program would.
void RunSql(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "") << " in: " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

// Comparing with == would not do here: NaN is unequal to itself, and -0 equals 0 although the sign
// must be kept as well.
bool SameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

/// A fresh folder per test with the store's file in it, and a log that keeps its error and warning
/// lines so that tests can check what was reported.
class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override {
        folder = MakeTempFolder();
        path = (folder / "settings.db").string();
        log.Subscribe([this](const std::string& text, const std::string&, LogType type) {
            if (type == LogType::Error) {
                errors.push_back(text);
            } else if (type == LogType::Warning) {
                warnings.push_back(text);
            }
        });
    }
    void TearDown() override {
        // The error code overload does not throw, so a folder that is already gone is no problem.
        // Some tests also call TearDown in the middle of a loop to get an empty folder for the
        // next case.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Reads path at the time of the call, so a test that assigns another path redirects every
    // later OpenStore.
    SettingsStore OpenStore() { return SettingsStore::Open(path, log); }

    /// Five saves of levels 1 to 5, the files then copied as a kill would leave them (every save in
    /// the write-ahead log, none yet in the database file) into `killed/`, which becomes the store's
    /// path. The log's bytes, its page size and the frames of its current generation (older ones may
    /// follow) are what a test damages.
    struct KilledLog {
        std::string path;
        std::string bytes;
        std::size_t pageSize = 0;
        std::size_t frames = 0;
        // The log starts with a header of 32 bytes, and each frame is a header of 24 bytes
        // followed by one page. With pages of 4096 bytes, frame 0 has its page at 56 and frame 2
        // at 32 + 2 * 4120 + 24 = 8296.
        std::size_t PageAt(std::size_t frame) const { return 32 + frame * (24 + pageSize) + 24; }
    };
    KilledLog KillAfterFiveSaves() {
        const fs::path killed = folder / "killed";
        fs::create_directories(killed);
        {
            SettingsStore store = OpenStore();
            for (int level = 1; level <= 5; ++level) {
                store.SetInt("levelIndex", level);
                EXPECT_TRUE(store.Save());
            }
            // The copies must be made while the store is still open: closing it moves the saves
            // into the database file and leaves the log empty, and there would be no frames to
            // damage.
            fs::copy_file(path, killed / "settings.db");
            fs::copy_file(path + "-wal", killed / "settings.db-wal");
        }
        KilledLog wal;
        wal.path = (killed / "settings.db-wal").string();
        wal.bytes = ReadFile(wal.path);
        // Bytes 8 to 11 of the log's header hold the page size.
        wal.pageSize = BigEndian32(wal.bytes, 8);
        const std::size_t frameSize = 24 + wal.pageSize;
        // A frame belongs to the current generation if the 8 salt bytes at offset 8 of its header
        // equal those at offset 16 of the log's header. SQLite changes the salts when it starts
        // the log again, so the count stops at the first frame left over from before. The size
        // check comes first so that the comparison is made only on a complete frame.
        while (32 + (wal.frames + 1) * frameSize <= wal.bytes.size() &&
               wal.bytes.compare(32 + wal.frames * frameSize + 8, 8, wal.bytes, 16, 8) == 0) {
            ++wal.frames;
        }
        // From here on OpenStore opens the copy. A test that damages wal.bytes has to write them
        // back to wal.path before that.
        path = (killed / "settings.db").string();
        return wal;
    }

    /// The moved-aside database files next to the store ("settings.db.corrupt-..."), without the
    /// journal files that travel with them.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("settings.db.corrupt-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    // Removed as a whole by TearDown, so everything a test creates belongs under it, also when the
    // test points path somewhere else.
    fs::path folder;
    std::string path;
    Engine::Log log;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// --- Values -------------------------------------------------------------------------------------

const int kInts[] = {0, 1, -1, 42, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
// Picked for what a detour through text or an equality test would lose: the sign of zero, the
// smallest denormal, both ends of the range, the infinities and NaN.
const float kFloats[] = {0.f,
                         -0.f,
                         1.5f,
                         213.33333f,
                         0.1f,
                         std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::lowest(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
// The length 10 is given for the string with a nul inside because the constructor would otherwise
// stop at the nul and keep three characters. The last string is far larger than a database page,
// so it has to be spread over many of them.
const std::string kStrings[] = {
    "",
    "hello",
    "\xe8\x9a\x8a \xf0\x9f\xa6\x9f", // UTF-8 beyond the basic plane
    std::string("nul\0inside", 10),
    R"({"levelIndex":3,"firstOpenTime":"1/2/2024 3:04:05 PM","testGroupValues":["a","b"]})",
    "'); DROP TABLE entries; --",
    std::string(200000, 'x')};
// Keys that would break SQL assembled from text, plus the empty key.
const std::string kOddKeys[] = {"", "it's", "\"quoted\"", "'); DROP TABLE entries; --",
                                "Quelt.HyperCasual.SystemService.SaveData"};

// The same check runs twice, first on the values held in memory and then on a store that has read
// them from the file. The defaults passed to the getters (7, 7.f, "default" and -1) do not occur
// among the expected values, so an entry that is missing cannot pass for one that was found.
TEST_F(SettingsStoreTest, EveryKindReadsBackTheSameValueInMemoryAndAfterReopening) {
    const auto check = [&](const SettingsStore& store, const char* when) {
        SCOPED_TRACE(when);
        for (std::size_t i = 0; i < std::size(kInts); ++i) {
            EXPECT_EQ(store.GetInt("int" + std::to_string(i), 7), kInts[i]) << "int case " << i;
        }
        for (std::size_t i = 0; i < std::size(kFloats); ++i) {
            const float found = store.GetFloat("float" + std::to_string(i), 7.f);
            EXPECT_TRUE(SameBits(found, kFloats[i])) << "float case " << i << ": " << found;
        }
        for (std::size_t i = 0; i < std::size(kStrings); ++i) {
            EXPECT_EQ(store.GetString("string" + std::to_string(i), "default"), kStrings[i])
                << "string case " << i;
        }
        for (std::size_t i = 0; i < std::size(kOddKeys); ++i) {
            EXPECT_EQ(store.GetInt(kOddKeys[i], -1), static_cast<int>(i)) << "key \"" << kOddKeys[i] << "\"";
        }
    };
    {
        SettingsStore store = OpenStore();
        ASSERT_TRUE(store.Persistent());
        for (std::size_t i = 0; i < std::size(kInts); ++i) {
            store.SetInt("int" + std::to_string(i), kInts[i]);
        }
        for (std::size_t i = 0; i < std::size(kFloats); ++i) {
            store.SetFloat("float" + std::to_string(i), kFloats[i]);
        }
        for (std::size_t i = 0; i < std::size(kStrings); ++i) {
            store.SetString("string" + std::to_string(i), kStrings[i]);
        }
        for (std::size_t i = 0; i < std::size(kOddKeys); ++i) {
            store.SetInt(kOddKeys[i], static_cast<int>(i));
        }
        check(store, "before saving");
        ASSERT_TRUE(store.Save());
        EXPECT_FALSE(store.HasPendingChanges());
    }
    SettingsStore reopened = OpenStore();
    check(reopened, "after reopening");
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(SettingsStoreTest, GettingAnotherKindReturnsTheDefaultAndSettingAnotherKindReplaces) {
    {
        SettingsStore store = OpenStore();
        store.SetInt("int", 5);
        store.SetFloat("float", 2.5f);
        store.SetString("string", "five");
        store.SetInt("changes", 1);
        ASSERT_TRUE(store.Save());
        // The key was saved as an int and now gets a string. This change is written by the store's
        // destructor, so the reopened store shows whether the old kind was replaced in the file
        // too.
        store.SetString("changes", "now a string");
    }
    SettingsStore store = OpenStore();
    // An empty optional means that the getter of that kind must return its default. A row with all
    // three empty stands for a key that does not exist.
    struct Case {
        const char* key;
        std::optional<int> asInt;
        std::optional<float> asFloat;
        std::optional<std::string> asString;
    };
    const Case cases[] = {
        {"int", 5, std::nullopt, std::nullopt},
        {"float", std::nullopt, 2.5f, std::nullopt},
        {"string", std::nullopt, std::nullopt, "five"},
        {"changes", std::nullopt, std::nullopt, "now a string"},
        {"absent", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.GetInt(c.key, -9), c.asInt.value_or(-9));
        EXPECT_EQ(store.GetFloat(c.key, -9.5f), c.asFloat.value_or(-9.5f));
        EXPECT_EQ(store.GetString(c.key, "default"), c.asString.value_or("default"));
        // HasKey looks at the key alone: it must be true if one of the kinds has a value, even
        // though the getters of the other kinds return their defaults.
        EXPECT_EQ(store.HasKey(c.key), c.asInt || c.asFloat || c.asString);
    }
    EXPECT_EQ(store.GetInt("absent"), 0);
    EXPECT_EQ(store.GetFloat("absent"), 0.f);
    EXPECT_EQ(store.GetString("absent"), "");
}

// --- Buffering and saving -----------------------------------------------------------------------

TEST_F(SettingsStoreTest, WritesReachTheFileOnlyWhenSaved) {
    SettingsStore writer = OpenStore();
    writer.SetInt("levelIndex", 3);
    writer.SetString("record", "{}");
    EXPECT_TRUE(writer.HasPendingChanges());

    // Opened while the writer still holds unsaved changes, so it shows what is in the file and not
    // what the writer has in memory.
    SettingsStore before = OpenStore();
    EXPECT_FALSE(before.HasKey("levelIndex"));
    EXPECT_FALSE(before.HasKey("record"));

    ASSERT_TRUE(writer.Save());
    SettingsStore after = OpenStore();
    EXPECT_EQ(after.GetInt("levelIndex"), 3);
    EXPECT_EQ(after.GetString("record"), "{}");
    EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsStoreTest, DestroyingOrClosingSavesWhatIsPending) {
    {
        SettingsStore store = OpenStore();
        store.SetInt("destroyed", 1);
    }
    {
        SettingsStore store = OpenStore();
        EXPECT_EQ(store.GetInt("destroyed"), 1);
        store.SetInt("closed", 2);
        ASSERT_TRUE(store.Close());
        EXPECT_FALSE(store.Persistent());
        // A closed store still answers from memory but can no longer write.
        EXPECT_EQ(store.GetInt("closed"), 2);
        // The value is accepted in memory, but the failing save below adds one error line, and the
        // destructor at the end of this block must not write it either. The last store in this
        // test checks that.
        store.SetInt("afterClose", 3);
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(errors.size(), 1u);
    }
    SettingsStore store = OpenStore();
    EXPECT_EQ(store.GetInt("closed"), 2);
    EXPECT_FALSE(store.HasKey("afterClose"));
}

/// SQLite's count of commits by other connections, seen from a connection of its own.
class CommitWatcher {
public:
    // Uses EXPECT because ASSERT returns from the function it is in, which a constructor does not
    // allow.
    explicit CommitWatcher(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK); }
    ~CommitWatcher() { sqlite3_close(db); }
    // A copy would close the same connection a second time.
    CommitWatcher(const CommitWatcher&) = delete;
    CommitWatcher& operator=(const CommitWatcher&) = delete;

    std::int64_t Version() const {
        sqlite3_stmt* stmt = nullptr;
        std::int64_t version = -1;
        if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            version = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
        return version;
    }

private:
    sqlite3* db = nullptr;
};

TEST_F(SettingsStoreTest, SavingWithoutChangesWritesNothing) {
    SettingsStore store = OpenStore();
    store.SetInt("levelIndex", 3);
    store.SetString("record", "{}");
    ASSERT_TRUE(store.Save());
    // Created after the first save, so that commit is already part of the starting version.
    const CommitWatcher watcher(path);
    const std::int64_t version = watcher.Version();

    ASSERT_TRUE(store.Save());
    // Setting an equal value and deleting a key that does not exist must not mark the store as
    // changed, or the save below would commit for nothing.
    store.SetInt("levelIndex", 3); // the value it already has
    store.SetString("record", "{}");
    store.DeleteKey("absent");
    EXPECT_FALSE(store.HasPendingChanges());
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(watcher.Version(), version);

    // The counterpart: a real change must move the version. This also shows that the equality
    // above did not come from a watcher that sees nothing.
    store.SetInt("levelIndex", 4);
    ASSERT_TRUE(store.Save());
    EXPECT_NE(watcher.Version(), version);
}

TEST_F(SettingsStoreTest, WriteAheadLogStaysSmallOverManySaves) {
    // On a nearly full disk a log that grows until SQLite's own checkpoint (1,000 pages) fills the
    // disk long before the data does: every save must leave the log short.
    SettingsStore store = OpenStore();
    for (int i = 0; i < 300; ++i) {
        store.SetInt("levelIndex", i);
        // The letter differs from one save to the next, so each save has a changed record to write
        // and none is skipped as equal.
        store.SetString("record", std::string(3000, static_cast<char>('a' + i % 26)));
        ASSERT_TRUE(store.Save());
    }
    std::error_code ec;
    // Measured while the store is open, since closing it would empty the log. With pages of 4096
    // bytes a frame takes 4120, so 64 KiB is room for 15 frames; 300 saves that were never copied
    // into the file would need far more.
    const auto walSize = fs::exists(path + "-wal", ec) ? fs::file_size(path + "-wal", ec) : 0;
    EXPECT_LE(walSize, 64u * 1024u) << "the write-ahead log holds " << walSize << " bytes after 300 saves";
    EXPECT_EQ(OpenStore().GetInt("levelIndex"), 299);
}

/// The disk blocks the store's files take (what a full disk has to give them).
std::uintmax_t AllocatedBytes(const std::string& path) {
    std::uintmax_t total = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat info {};
        if (::stat((path + suffix).c_str(), &info) == 0) {
            // st_blocks counts units of 512 bytes whatever the block size of the file system is. A
            // file that does not exist makes stat fail and adds nothing.
            total += static_cast<std::uintmax_t>(info.st_blocks) * 512u;
        }
    }
    return total;
}

TEST_F(SettingsStoreTest, OnceTheStoreExistsItsSavesNeedNoNewDiskSpace) {
    {
        SettingsStore created = OpenStore();
        created.SetInt("levelIndex", 0);
        ASSERT_TRUE(created.Save());
    }
    SettingsStore store = OpenStore();
    // Taken after the second open and before its first save, so what opening itself reserves is
    // included and the saves below are measured on their own.
    const std::uintmax_t reserved = AllocatedBytes(path);
    for (int level = 1; level <= 200; ++level) {
        store.SetInt("levelIndex", level);
        // A save record that grows and shrinks again, as play time and groups are added.
        store.SetString("record", std::string(static_cast<std::size_t>(level % 50) * 120, 'r'));
        ASSERT_TRUE(store.Save());
        ASSERT_LE(AllocatedBytes(path), reserved) << "save " << level << " took new disk blocks";
    }
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(SettingsStoreTest, FailedSaveIsReportedAndKeptForTheNextSave) {
    // With a timeout of 0 a save that meets a lock fails at once, which keeps the test fast.
    SettingsStore store = SettingsStore::Open(path, log, {.busyTimeoutMs = 0});
    store.SetInt("old", 1);
    ASSERT_TRUE(store.Save());

    // Another connection holds the write lock, so the save cannot start.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock without changing anything, so the COMMIT further down
    // only gives it back.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.SetInt("levelIndex", 7);
    store.DeleteKey("old");
    const Engine::Result<void> failed = store.Save();
    EXPECT_FALSE(failed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
    EXPECT_NE(failed.ErrorMessage().find(path), std::string::npos) << failed.ErrorMessage();
    // Both the new value and the deletion have to stay pending. After the lock is gone the next
    // save must bring both to the file, as the reopened store shows.
    EXPECT_TRUE(store.HasPendingChanges());
    EXPECT_EQ(store.GetInt("levelIndex"), 7);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    EXPECT_TRUE(store.Save());
    EXPECT_FALSE(store.HasPendingChanges());
    SettingsStore reopened = OpenStore();
    EXPECT_EQ(reopened.GetInt("levelIndex"), 7);
    EXPECT_FALSE(reopened.HasKey("old"));
}

TEST_F(SettingsStoreTest, AFileThatStaysLockedMakesSavesPauseInsteadOfWaitingEachTime) {
    SettingsStore store = SettingsStore::Open(path, log, {.busyTimeoutMs = 1000});
    store.SetInt("levelIndex", 1);
    ASSERT_TRUE(store.Save());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.SetInt("levelIndex", 2);
    const Engine::Result<void> waited = store.Save();
    ASSERT_FALSE(waited);
    EXPECT_NE(waited.ErrorMessage().find("tried again in 1000 ms"), std::string::npos)
        << waited.ErrorMessage();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("stayed locked"), std::string::npos) << errors[0];

    // Within the pause the next save does not wait for the lock again.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    const Engine::Result<void> paused = store.Save();
    EXPECT_FALSE(paused);
    EXPECT_NE(paused.ErrorMessage().find("still locked"), std::string::npos) << paused.ErrorMessage();
    EXPECT_TRUE(store.HasPendingChanges());

    // Polls until the pause is over. The deadline ends the loop if saving never works again, and
    // the check on pending changes after it then fails.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!store.Save() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(store.HasPendingChanges());
    EXPECT_EQ(OpenStore().GetInt("levelIndex"), 2);
}

TEST_F(SettingsStoreTest, FailingSavesAreReportedOnceUntilSavingWorksAgain) {
    // Declared before the store because locals are destroyed in reverse order: the listener refers
    // to heard and must not outlive it, even while the store's destructor saves.
    std::vector<std::string> heard;
    std::vector<std::string> infos;
    log.Subscribe([&](const std::string& text, const std::string&, LogType type) {
        if (type == LogType::Log) {
            infos.push_back(text);
        }
    });
    SettingsStore store = SettingsStore::Open(path, log, {.busyTimeoutMs = 0});
    store.SetSaveFailureListener([&](const std::string& message) { heard.push_back(message); });
    store.SetInt("levelIndex", 1);
    ASSERT_TRUE(store.Save());
    EXPECT_FALSE(store.LastSaveFailed());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Three failing saves with a new value each, so each has something to write. The count comes
    // back later in the line that reports the recovery.
    for (int level = 2; level <= 4; ++level) {
        store.SetInt("levelIndex", level);
        EXPECT_FALSE(store.Save());
        EXPECT_TRUE(store.LastSaveFailed());
    }
    // One error line and one call of the listener for the whole spell, naming the file.
    ASSERT_EQ(errors.size(), 1u) << errors.back();
    EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0].find(path), std::string::npos) << heard[0];

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(store.Save());
    EXPECT_FALSE(store.LastSaveFailed());
    ASSERT_FALSE(infos.empty());
    EXPECT_NE(infos.back().find("3 failed saves"), std::string::npos) << infos.back();

    // A new spell of failures is a new report.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.SetInt("levelIndex", 5);
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(heard.size(), 2u);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // Level 5 is still only in the memory of the first store, since no save followed its failure.
    // The file therefore holds 4, the last level that was saved.
    EXPECT_EQ(OpenStore().GetInt("levelIndex"), 4);
}

// --- Deleting -----------------------------------------------------------------------------------

TEST_F(SettingsStoreTest, DeletedKeysStayDeletedAfterReopening) {
    {
        SettingsStore store = OpenStore();
        store.SetInt("a", 1);
        store.SetFloat("b", 2.f);
        store.SetString("c", "3");
        store.SetInt("reset", 4);
        ASSERT_TRUE(store.Save());
        // The two deletions concern keys that are already in the file, so the save has to remove
        // rows and not just leave something out.
        store.DeleteKey("b");
        store.DeleteKey("reset");
        store.SetInt("reset", 5); // deleted and written again before the save
        store.SetInt("unsaved", 6);
        store.DeleteKey("unsaved"); // never reaches the file
        EXPECT_FALSE(store.HasKey("b"));
        ASSERT_TRUE(store.Save());
    }
    SettingsStore store = OpenStore();
    EXPECT_EQ(store.GetInt("a"), 1);
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_EQ(store.GetString("c"), "3");
    EXPECT_EQ(store.GetInt("reset"), 5);
    EXPECT_FALSE(store.HasKey("unsaved"));
}

TEST_F(SettingsStoreTest, DeleteAllEmptiesTheFileExceptWhatIsWrittenAfterIt) {
    {
        SettingsStore store = OpenStore();
        store.SetInt("a", 1);
        store.SetString("b", "2");
        ASSERT_TRUE(store.Save());
        store.SetInt("unsaved", 3);
        // Has to take effect on three levels: the values in memory, the changes not saved yet, and
        // the rows already in the file. What is set after it belongs to the same save and must
        // survive it.
        store.DeleteAll();
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_FALSE(store.HasKey("unsaved"));
        store.SetInt("a", 1); // the value it had before: must still be written
        store.SetInt("d", 4);
        ASSERT_TRUE(store.Save());
    }
    SettingsStore store = OpenStore();
    EXPECT_EQ(store.GetInt("a"), 1);
    EXPECT_EQ(store.GetInt("d"), 4);
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.HasKey("unsaved"));
}

// --- Unusable files -----------------------------------------------------------------------------

struct BadFile {
    const char* name;
    std::function<void(const fs::path& path)> make;
};

// Makes a healthy store that is large enough to be damaged behind its first page: 300 values of
// 100 bytes are about 30,000 bytes. It uses a log of its own so that nothing it reports is counted
// among the fixture's errors. The store is closed on return, which puts the entries into the
// database file itself.
void WriteManyEntries(const fs::path& path) {
    Engine::Log log;
    SettingsStore store = SettingsStore::Open(path.string(), log);
    for (int i = 0; i < 300; ++i) {
        store.SetString("key" + std::to_string(i), std::string(100, static_cast<char>('a' + i % 26)));
    }
    (void)store.Save();
}

const BadFile kBadFiles[] = {
    {"garbage bytes",
     [](const fs::path& path) {
         WriteFile(path, Garbage(64 * 1024, 1));
         WriteFile(path.string() + "-wal", Garbage(4096, 2));
     }},
    {"an empty file with a write-ahead log",
     [](const fs::path& path) {
         // An empty file alone is accepted as a new store, as another test shows; it is the log
         // next to it that makes this case unusable.
         WriteFile(path, "");
         WriteFile(path.string() + "-wal", Garbage(8192, 4));
     }},
    {"a short text file", [](const fs::path& path) { WriteFile(path, "this is not a database\n"); }},
    {"another program's database",
     [](const fs::path& path) { RunSql(path, "CREATE TABLE events(id INTEGER PRIMARY KEY, name TEXT)"); }},
    {"an entries table with other columns",
     [](const fs::path& path) { RunSql(path, "CREATE TABLE entries(key TEXT PRIMARY KEY, value TEXT)"); }},
    {"damaged pages",
     [](const fs::path& path) {
         WriteManyEntries(path);
         std::string bytes = ReadFile(path);
         ASSERT_GT(bytes.size(), 3u * 4096u);
         const std::string junk = Garbage(bytes.size() - 4096, 3);
         // Starts at 4096 so that the first page, with the file's header and its table
         // definitions, stays intact: the file still looks like a store when it is opened. The
         // junk is exactly as long as what it replaces, so the size does not change.
         bytes.replace(4096, junk.size(), junk);
         WriteFile(path, bytes);
     }},
};

TEST_F(SettingsStoreTest, UnreadableFileIsMovedAsideReportedAndReplacedByAWorkingStore) {
    for (const BadFile& bad : kBadFiles) {
        SCOPED_TRACE(bad.name);
        // Empties the folder so that each case sees its own files only. The folder must be made
        // again right after it, and the error lines of the previous case cleared, because the
        // checks below expect exactly one of each.
        TearDown();
        fs::create_directories(folder);
        errors.clear();
        bad.make(path);
        // Read before the store is opened, because opening moves the file away. These bytes are
        // what the moved file is compared with.
        const std::string original = ReadFile(path);
        const bool hadWal = fs::exists(path + "-wal");
        const std::string originalWal = hadWal ? ReadFile(path + "-wal") : "";
        {
            SettingsStore store = OpenStore();
            EXPECT_TRUE(store.Persistent());
            const std::vector<fs::path> aside = AsideFiles();
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(ReadFile(aside[0]), original) << "the moved file must be kept as it was";
            if (hadWal) {
                EXPECT_EQ(ReadFile(aside[0].string() + "-wal"), originalWal) << "its log must travel with it";
                EXPECT_NE(ReadFile(path + "-wal"), originalWal)
                    << "the old log must not meet the fresh store";
            }
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find(aside[0].string()), std::string::npos) << errors[0];

            // The file with damaged pages did contain key1. It must not show up in the store that
            // replaces it.
            EXPECT_FALSE(store.HasKey("key1"));
            store.SetInt("levelIndex", 12);
            EXPECT_TRUE(store.Save());
        }
        SettingsStore reopened = OpenStore();
        EXPECT_EQ(reopened.GetInt("levelIndex"), 12);
        // The count still includes the one line from the first open, so 1 means that reopening
        // added none.
        EXPECT_EQ(errors.size(), 1u) << "the fresh store must open cleanly";
        EXPECT_EQ(AsideFiles().size(), 1u);
    }
}

/// A store whose damage the pages' own checks do not show, made from a healthy one with
/// levelIndex 7.
struct HiddenDamage {
    const char* name;
    std::function<void(const std::string& path)> make;
};

const HiddenDamage kHiddenDamage[] = {
    {"a second levelIndex row whose key is a blob",
     [](const std::string& path) {
         // SQLite treats a text and a blob as different even if their bytes are equal, so the
         // table accepts the second row. It carries 2 where the healthy row carries 7, which lets
         // the test tell which one was read.
         RunSql(path, "INSERT INTO entries(key, kind, value) VALUES(CAST('levelIndex' AS BLOB), 0, 2)");
     }},
    {"a row out of key order",
     [](const std::string& path) {
         // "zzzzzzzzzz" becomes "aaaaaaaaab" in place: it then sorts before "levelIndex" but stays after it.
         std::string bytes = ReadFile(path);
         const std::size_t at = bytes.find("zzzzzzzzzz");
         ASSERT_NE(at, std::string::npos);
         // The new key is as long as the old one, so nothing in the page moves and only the order
         // is wrong. Its last letter keeps it different from the aaaaaaaaaa that the store also
         // holds.
         bytes.replace(at, 10, "aaaaaaaaab");
         WriteFile(path, bytes);
     }},
    {"a damaged list of free pages",
     [](const std::string& path) {
         std::string bytes = ReadFile(path);
         // Offset 32 of the database header holds the number of the first page in the list of free
         // pages, or 0 if there is none.
         const std::uint32_t trunk = BigEndian32(bytes, 32);
         ASSERT_GT(trunk, 0u) << "the store has no free pages";
         const std::size_t pageSize =
             (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
         // Pages are numbered from 1, and the second four-byte number of such a page says how many
         // free pages it lists. With trunk 5 and pages of 4096 bytes the offset is 4 * 4096 + 4 =
         // 16388. The value written there is far more than a page can hold.
         const std::size_t leafCount = (trunk - 1) * pageSize + 4;
         bytes.replace(leafCount, 4, "\x7f\xff\xff\xff");
         WriteFile(path, bytes);
     }},
};

TEST_F(SettingsStoreTest, HiddenDamageIsFoundMovedAsideAndWhatCanBeReadIsKept) {
    for (const HiddenDamage& damage : kHiddenDamage) {
        SCOPED_TRACE(damage.name);
        TearDown();
        fs::create_directories(folder);
        errors.clear();
        {
            SettingsStore store = OpenStore();
            // These 80,000 bytes are saved and then deleted in a second save. That leaves free
            // pages in the file, which the case with the damaged list needs.
            for (int i = 0; i < 40; ++i) {
                store.SetString("filler" + std::to_string(i), std::string(2000, 'f'));
            }
            ASSERT_TRUE(store.Save());
            for (int i = 0; i < 40; ++i) {
                store.DeleteKey("filler" + std::to_string(i));
            }
            // The three keys sort in this order with levelIndex in the middle, which the case with
            // the row out of order relies on.
            store.SetInt("aaaaaaaaaa", 1);
            store.SetInt("levelIndex", 7);
            store.SetInt("zzzzzzzzzz", 3);
            ASSERT_TRUE(store.Save());
        }
        // The damage is done to the database file alone. Pages still in the log would be read in
        // place of the damaged ones and hide it.
        ASSERT_EQ(fs::file_size(path + "-wal"), 0u) << "the store's close copies its log into the file";
        damage.make(path);
        {
            SettingsStore store = OpenStore();
            EXPECT_TRUE(store.Persistent());
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].find("damaged"), std::string::npos) << errors[0];
            EXPECT_EQ(AsideFiles().size(), 1u);
            // The moved file is not simply given up: the entry is carried over into the new store.
            // The save that follows shows that the new store can be written as well.
            EXPECT_EQ(store.GetInt("levelIndex"), 7) << "the progress that could be read is kept";
            store.SetInt("levelIndex", 8);
            EXPECT_TRUE(store.Save());
        }
        EXPECT_EQ(OpenStore().GetInt("levelIndex"), 8) << "what was saved is what is read back";
        EXPECT_EQ(errors.size(), 1u) << "the fresh store opens cleanly";
    }
}

TEST_F(SettingsStoreTest, ADamagedFrameInTheWriteAheadLogIsReportedWithTheSavesItLoses) {
    KilledLog wal = KillAfterFiveSaves();
    // The tests count frames from the end, so frames that come before the five saves do not
    // matter. With exactly 5 frames, frames - 3 is index 2, the save of level 3; levels 1 and 2
    // remain and three saves are lost.
    ASSERT_GE(wal.frames, 5u);
    // One save is one frame here: damage the page of the third save from the end.
    wal.bytes[wal.PageAt(wal.frames - 3) + wal.pageSize / 2] ^= 0x55;
    // Each frame's checksum builds on the frames before it, so SQLite cannot use the two intact
    // frames after the damaged one either.
    WriteFile(wal.path, wal.bytes);

    SettingsStore store = OpenStore();
    EXPECT_EQ(store.GetInt("levelIndex"), 2) << "SQLite reads the log up to the damaged frame";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("write-ahead log"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("last 3 saves"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
}

// A kill while a save is being written tears that save's last frame, with nothing of the log's
// generation after it: a save that never happened, which is no loss to report.
TEST_F(SettingsStoreTest, ASaveCutShortAtTheEndOfTheWriteAheadLogIsNoLoss) {
    KilledLog wal = KillAfterFiveSaves();
    ASSERT_GE(wal.frames, 5u);
    // The last save's page only half written.
    for (std::size_t i = wal.pageSize / 2; i < wal.pageSize; ++i) {
        // Index frames - 1 is the last frame. Its header and the first half of its page stay, so
        // it still counts as part of this generation but its checksum no longer fits. SQLite fills
        // a page with rows from the end, so the zeros fall on real data.
        wal.bytes[wal.PageAt(wal.frames - 1) + i] = 0;
    }
    WriteFile(wal.path, wal.bytes);

    SettingsStore store = OpenStore();
    EXPECT_EQ(store.GetInt("levelIndex"), 4) << "the save before the one cut short";
    // The difference from a damaged frame in the middle is that no frame of the same generation
    // follows, so there is nothing to report.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SettingsStoreTest, AStaleTailOfAReusedWriteAheadLogIsNoLoss) {
    {
        SettingsStore store = OpenStore();
        // A large save fills the log past its limit, so it is copied into the file; the small saves
        // after it write the log again from its start, over the first frames of the large one.
        store.SetString("record", std::string(40000, 'r'));
        ASSERT_TRUE(store.Save());
        for (int level = 1; level <= 3; ++level) {
            store.SetInt("levelIndex", level);
            ASSERT_TRUE(store.Save());
        }
        // Copied while the store is open, since closing it would empty the log and the old frames
        // would be gone.
        fs::copy_file(path, folder / "copy.db");
        fs::copy_file(path + "-wal", folder / "copy.db-wal");
    }
    // The large record takes about ten pages, and only the first few frames are overwritten by the
    // three small saves. A log longer than 32 + 8 * 4120 = 32992 bytes shows that old frames still
    // follow the new ones. Their salts differ, and the store must not take them for lost saves.
    ASSERT_GT(fs::file_size(folder / "copy.db-wal"), 32u + 8u * (24u + 4096u))
        << "the old frames are still there";
    path = (folder / "copy.db").string();
    EXPECT_EQ(OpenStore().GetInt("levelIndex"), 3);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(SettingsStoreTest, EmptyFileIsAnEmptyStoreNotACorruptOne) {
    WriteFile(path, "");
    {
        SettingsStore store = OpenStore();
        EXPECT_TRUE(store.Persistent());
        store.SetInt("levelIndex", 1);
        EXPECT_TRUE(store.Save());
    }
    EXPECT_EQ(OpenStore().GetInt("levelIndex"), 1);
    // Nothing was wrong with the file, so no error is logged and no file is moved aside.
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(SettingsStoreTest, UnreadableRowIsSkippedWithAWarningAndTheRestLoads) {
    {
        SettingsStore store = OpenStore();
        store.SetInt("good", 1);
        store.SetInt("bad", 2);
        store.SetInt("huge", 3);
        ASSERT_TRUE(store.Save());
    }
    // Damages two rows in different ways: a kind the store does not know, and a number above
    // 2147483647, the largest int.
    RunSql(path, "UPDATE entries SET kind = 9 WHERE key = 'bad';"
                 "UPDATE entries SET value = 9999999999 WHERE key = 'huge'");
    {
        SettingsStore store = OpenStore();
        EXPECT_EQ(store.GetInt("good"), 1);
        EXPECT_FALSE(store.HasKey("bad"));
        EXPECT_FALSE(store.HasKey("huge"));
        ASSERT_EQ(warnings.size(), 2u);
        // The order of the two warnings is left open, so the key is searched for in both together.
        // The path can be checked in the first one alone, whichever row it is about.
        EXPECT_NE((warnings[0] + warnings[1]).find("\"bad\""), std::string::npos);
        EXPECT_NE(warnings[0].find(path), std::string::npos) << warnings[0];
        // Setting the key again replaces the unreadable row when the block ends. The row of huge
        // is not touched and stays in the file, so it is reported again at the next open.
        store.SetInt("bad", 4);
    }
    warnings.clear();
    SettingsStore store = OpenStore();
    EXPECT_EQ(store.GetInt("bad"), 4);
    EXPECT_EQ(warnings.size(), 1u) << "only \"huge\" is left unreadable";
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(SettingsStoreTest, MissingFoldersAreCreated) {
    // Two folders are missing here, not just the last one, so the whole chain has to be made.
    path = (folder / "data" / "nested" / "settings.db").string();
    {
        SettingsStore store = OpenStore();
        EXPECT_TRUE(store.Persistent());
        store.SetInt("levelIndex", 2);
    }
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(OpenStore().GetInt("levelIndex"), 2);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsStoreTest, StoreThatCannotBeCreatedRunsInMemoryAndItsSavesFail) {
    // A regular file where the folder should be: no file can be made under it, even as root.
    WriteFile(folder / "blocker", "x");
    path = (folder / "blocker" / "settings.db").string();
    SettingsStore store = OpenStore();
    EXPECT_FALSE(store.Persistent());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];

    store.SetInt("levelIndex", 5);
    store.SetString("record", "{}");
    // Values can be set and read as usual although there is no file behind them.
    EXPECT_EQ(store.GetInt("levelIndex"), 5);
    EXPECT_EQ(store.GetString("record"), "{}");
    // Nothing reaches a file, and a save says so: the host must not report the run as saved.
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(store.LastSaveFailed());
    EXPECT_TRUE(store.Unreadable().empty());
    // The file that is in the way must not be removed or changed to make room for the folder.
    EXPECT_EQ(ReadFile(folder / "blocker"), "x");
}

TEST_F(SettingsStoreTest, AStoreThatCouldNotBeMadeAtTheStartSavesOnceItCan) {
    WriteFile(folder / "blocker", "x");
    path = (folder / "blocker" / "settings.db").string();
    {
        SettingsStore store = OpenStore();
        ASSERT_FALSE(store.Persistent());
        store.SetInt("levelIndex", 5);
        EXPECT_FALSE(store.Save());
        // The disk comes back (here: the folder can be made now).
        fs::remove(folder / "blocker");
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        // Nothing reopens the store explicitly: Save itself has to try the open again. It is
        // repeated because a failed try is followed by a pause in which saves fail without trying.
        while (!store.Save() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(store.Persistent());
        EXPECT_FALSE(store.LastSaveFailed());
        // Shows that the store goes on writing through the connection it got late, and not only
        // the values it had collected before.
        store.SetInt("levelIndex", 6); // written by the close
    }
    EXPECT_EQ(OpenStore().GetInt("levelIndex"), 6);
}

TEST_F(SettingsStoreTest, ClosingTriesTheOpenOnceMoreWhateverThePause) {
    WriteFile(folder / "blocker", "x");
    path = (folder / "blocker" / "settings.db").string();
    {
        SettingsStore store = OpenStore();
        store.SetInt("levelIndex", 9);
        EXPECT_FALSE(store.Save());
        EXPECT_FALSE(store.Save()) << "within the pause after a failed try, no new try";
        // The folder can be made from now on, but the pause of the failed save may still be
        // running. Close must not be held back by it, since there is no later save that could
        // write the value.
        fs::remove(folder / "blocker");
        EXPECT_TRUE(store.Close());
    }
    EXPECT_EQ(OpenStore().GetInt("levelIndex"), 9);
}

TEST_F(SettingsStoreTest, ReadOnlyStoreReadsTheStoredValuesAndNeverWritesOrLeavesFiles) {
    {
        SettingsStore store = OpenStore();
        store.SetInt("levelIndex", 30);
        store.SetString("record", "{\"a\":1}");
        ASSERT_TRUE(store.Save());
    }
    // Maps each file name to its content, so one comparison notices a file that was changed, added
    // or removed, the files of the write-ahead log included.
    const auto folderBytes = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            files[entry.path().filename().string()] = ReadFile(entry.path());
        }
        return files;
    };
    const auto before = folderBytes();
    // The second round opens the store after a read-only one has closed, so it would meet whatever
    // the first round had left behind.
    for (int round = 0; round < 2; ++round) {
        SettingsStore store = SettingsStore::Open(path, log, {.readOnly = true});
        EXPECT_TRUE(store.ReadOnly());
        EXPECT_EQ(store.GetInt("levelIndex"), 30);
        EXPECT_EQ(store.GetString("record"), "{\"a\":1}");
        // The change stays in memory, where it can be read back. The store is destroyed with this
        // change still unsaved, and that must neither write it nor log an error.
        store.SetInt("levelIndex", 31);
        EXPECT_FALSE(store.Save());
        EXPECT_EQ(store.GetInt("levelIndex"), 31);
    }
    EXPECT_EQ(folderBytes(), before) << "files were changed, added or removed";
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(SettingsStoreTest, ReadOnlyStoreSeesCommitsStillInTheWriteAheadLog) {
    SettingsStore writer = OpenStore();
    writer.SetInt("levelIndex", 12);
    ASSERT_TRUE(writer.Save());
    // The writer must stay open during this test: closing it would move the commit into the
    // database file, and the reader would no longer need the log.
    ASSERT_TRUE(fs::exists(path + "-wal"));
    SettingsStore reader = SettingsStore::Open(path, log, {.readOnly = true});
    EXPECT_EQ(reader.GetInt("levelIndex"), 12);
}

TEST_F(SettingsStoreTest, ReadOnlyStoreReportsADamagedFileAndLeavesIt) {
    WriteFile(path, Garbage(8192, 3));
    const std::string before = ReadFile(path);
    SettingsStore store = SettingsStore::Open(path, log, {.readOnly = true});
    EXPECT_FALSE(store.HasKey("levelIndex"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
    // A store that may write would move this file aside and start a fresh one; a read-only store
    // has to leave both the bytes and the name alone.
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_TRUE(AsideFiles().empty());
}

// --- Crashes ------------------------------------------------------------------------------------

/// The text the crash program stores next to counter N (see tests/programs/settings_store_crash.cpp).
std::string CrashTextFor(int counter) {
    // Must give the same bytes as the crash program. For counter 27 the text is "value-27-" filled
    // up with b, since 27 % 26 is 1, to 4096 characters. Together with its key it is too long for
    // one 4096-byte page, so a save touches several pages and a half-written one would show.
    std::string text = "value-" + std::to_string(counter) + "-";
    text.resize(4096, static_cast<char>('a' + counter % 26));
    return text;
}

/// The crash program, started on one database file.
const std::string kCrashProgram = MOSQUITO_TEST_PROGRAM_DIR "/mosquito_test_settings_store_crash";

/// Parses "<word> N"; nothing for another line.
std::optional<int> NumberAfter(const std::string& line, const std::string& word) {
    // The blank is part of the match, so a longer word that merely starts the same is not
    // accepted.
    if (!line.starts_with(word + " ")) {
        return std::nullopt;
    }
    return std::stoi(line.substr(word.size() + 1));
}

// A save killed at any point leaves the file readable with either the last state the program saw
// committed or the one it was committing, and never a mixture of the two.
TEST_F(SettingsStoreTest, KilledDuringSavesKeepsTheLastOrTheInFlightCommit) {
    constexpr int kRounds = 120;
    // New in each run, so repeated runs kill at other moments. The trace shows the seed with a
    // failure, and putting it here gives the same delays again.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> killAfterUs(1000, 15000);

    // The counter found in the file after the previous round. The file is kept from round to
    // round, so each child carries on from what the last kill left.
    int stored = 0;
    int commitsSeen = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int lastCommitted = 0;
        {
            ChildProcess child(kCrashProgram, {path});
            ASSERT_TRUE(child.Started());
            std::string line;
            ASSERT_TRUE(child.ReadLine(Clock::now() + std::chrono::seconds(10), line))
                << "the program never opened the store";
            // The child reports the counter it has read itself. It must agree with what this test
            // read after the last kill.
            ASSERT_EQ(NumberAfter(line, "ready"), stored) << line;
            lastCommitted = stored;

            // The time starts only after the ready line, so the 1 to 15 milliseconds fall into the
            // child's saves and not into its start.
            const auto killAt = Clock::now() + std::chrono::microseconds(killAfterUs(random));
            while (child.ReadLine(killAt, line)) {
                const std::optional<int> committed = NumberAfter(line, "committed");
                ASSERT_TRUE(committed.has_value()) << line;
                ASSERT_EQ(*committed, lastCommitted + 1);
                lastCommitted = *committed;
            }
            const int status = child.Kill();
            // A child that ended by itself would make the round worthless, as no save was
            // interrupted.
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                << "the program ended by itself, status " << status;
            // Lines written before the kill are still in the pipe.
            while (child.ReadLine(Clock::now() + std::chrono::seconds(5), line)) {
                const std::optional<int> committed = NumberAfter(line, "committed");
                ASSERT_TRUE(committed.has_value()) << line;
                lastCommitted = *committed;
            }
        }

        // A new log for each round, so the counts of errors and warnings below are about this open
        // alone.
        Engine::Log checkLog;
        std::string said;
        checkLog.Subscribe([&said](const std::string& text, const std::string&, LogType) { said += text + "\n"; });
        SettingsStore store = SettingsStore::Open(path, checkLog);
        SCOPED_TRACE(said);
        ASSERT_TRUE(store.Persistent());
        ASSERT_EQ(checkLog.Count(LogType::Error), 0) << "the file was unreadable after the kill";
        ASSERT_EQ(checkLog.Count(LogType::Warning), 0);
        const int counter = store.GetInt("counter", 0);
        // The child can be killed after a commit but before it has printed the line. If the last
        // line was "committed 41", the file may hold 41 or 42; 40 would be a lost save and 43 one
        // that cannot have happened.
        ASSERT_GE(counter, lastCommitted) << "a reported commit was lost";
        ASSERT_LE(counter, lastCommitted + 1) << "more than the in-flight save was found";
        if (counter > 0) {
            const std::string text = store.GetString("text");
            // The comparison is made inside ASSERT_TRUE so that a failure prints the first 16
            // characters and not two texts of 4096.
            ASSERT_TRUE(text == CrashTextFor(counter)) << "text and counter disagree: counter " << counter
                                                       << ", text " << text.substr(0, 16) << "...";
            ASSERT_EQ(store.GetFloat("half"), static_cast<float>(counter) * 0.5f);
        } else {
            // With no counter there must be no text either, or part of the first save would have
            // been kept.
            ASSERT_FALSE(store.HasKey("text"));
        }
        // With 30 after the last round and 41 now, 11 commits are added. The check after the loop
        // wants more than 120 in total, which is more than one per round on average.
        commitsSeen += counter - stored;
        stored = counter;
    }
    // The kills must have landed among saves, not before the first one.
    EXPECT_GT(commitsSeen, kRounds);
    // Adds the number to the test's report, where it shows how many saves a run has covered.
    RecordProperty("commits", commitsSeen);
}

} // namespace
