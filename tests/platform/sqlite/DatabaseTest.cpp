/*
 * Tests how opening a store tells a passing read error from lasting damage. A wrapper around
 * SQLite's default file system fails one chosen read of the database file, and the store must then
 * open with its rows and stay where it is. Garbage written into the file itself persists, so that
 * store must be moved aside and an empty one made. The wrapper registers itself as the default, so
 * code that opens a database needs no knowledge of it.
 */
#include "platform/sqlite/Database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <variant>

#include "support/TempDirectory.h"

namespace {

namespace fs = std::filesystem;
using Sqlite::Database;

/// An SQLite file system that passes everything to the default one, except that it can fail one
/// read of a database file (not of its journals) with an I/O error, as a flaky disk does once.
class FlakyReads {
public:
    FlakyReads() {
        base = sqlite3_vfs_find(nullptr);
        // Starts as a copy, so the entries not replaced below remain the default system's own.
        vfs = *base;
        vfs.zName = "flaky-reads";
        // SQLite allocates this many bytes for each open file: the wrapper's record first, then
        // room for the real file object right behind it.
        vfs.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
        vfs.pAppData = this;
        vfs.xOpen = &Open;
        // The 1 makes this the default, which is how Database::OpenStore comes to use it without
        // naming it.
        sqlite3_vfs_register(&vfs, 1);
    }
    // Puts the old default back before this one goes. Databases opened through the wrapper must be
    // closed earlier, since their files point into this object; in the test they are declared
    // after it and so destroyed first.
    ~FlakyReads() {
        sqlite3_vfs_register(base, 1);
        sqlite3_vfs_unregister(&vfs);
    }

    /// The `n`-th read of a database file from now on fails (n = 1: the next one).
    void FailRead(int n) { readsUntilFailure = n; }
    int Failed() const { return failed; }

private:
    struct File {
        sqlite3_file file; // first, so that SQLite's pointer is this object's
        FlakyReads* owner;
        sqlite3_file* real;
        bool isMainDatabase;
    };

    // The cast holds because the sqlite3_file is the first member of File.
    static File& Of(sqlite3_file* file) { return *reinterpret_cast<File*>(file); }

    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* self = static_cast<FlakyReads*>(vfs->pAppData);
        File& wrapped = Of(file);
        wrapped.owner = self;
        wrapped.real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(File));
        // Passes base and not the vfs received, whose pAppData now points to this object and would
        // mean nothing to the real open.
        const int rc = self->base->xOpen(self->base, name, wrapped.real, flags, outFlags);
        // SQLite calls xClose whenever pMethods is set, even after a failed open, so the wrapper
        // shows null exactly when the real file has none.
        if (wrapped.real->pMethods == nullptr) {
            file->pMethods = nullptr;
            return rc;
        }
        // The copy brings the table's version number along, which tells SQLite which of the later
        // methods it may call. The methods are then replaced by forwarders, because the real ones
        // expect the real file object and would misread the wrapper's.
        self->methods = *wrapped.real->pMethods;
        self->methods.xClose = [](sqlite3_file* f) { return Of(f).real->pMethods->xClose(Of(f).real); };
        self->methods.xRead = &Read;
        self->methods.xWrite = [](sqlite3_file* f, const void* data, int size, sqlite3_int64 offset) {
            return Of(f).real->pMethods->xWrite(Of(f).real, data, size, offset);
        };
        self->methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            return Of(f).real->pMethods->xTruncate(Of(f).real, size);
        };
        self->methods.xSync = [](sqlite3_file* f, int syncFlags) {
            return Of(f).real->pMethods->xSync(Of(f).real, syncFlags);
        };
        self->methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return Of(f).real->pMethods->xFileSize(Of(f).real, size);
        };
        self->methods.xLock = [](sqlite3_file* f, int lock) {
            return Of(f).real->pMethods->xLock(Of(f).real, lock);
        };
        self->methods.xUnlock = [](sqlite3_file* f, int lock) {
            return Of(f).real->pMethods->xUnlock(Of(f).real, lock);
        };
        self->methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return Of(f).real->pMethods->xCheckReservedLock(Of(f).real, out);
        };
        self->methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return Of(f).real->pMethods->xFileControl(Of(f).real, op, arg);
        };
        self->methods.xSectorSize = [](sqlite3_file* f) {
            return Of(f).real->pMethods->xSectorSize(Of(f).real);
        };
        self->methods.xDeviceCharacteristics = [](sqlite3_file* f) {
            return Of(f).real->pMethods->xDeviceCharacteristics(Of(f).real);
        };
        self->methods.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
            return Of(f).real->pMethods->xShmMap(Of(f).real, region, size, extend, out);
        };
        self->methods.xShmLock = [](sqlite3_file* f, int offset, int n, int lockFlags) {
            return Of(f).real->pMethods->xShmLock(Of(f).real, offset, n, lockFlags);
        };
        self->methods.xShmBarrier = [](sqlite3_file* f) { Of(f).real->pMethods->xShmBarrier(Of(f).real); };
        self->methods.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
            return Of(f).real->pMethods->xShmUnmap(Of(f).real, deleteFlag);
        };
        self->methods.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int size, void** out) {
            return Of(f).real->pMethods->xFetch(Of(f).real, offset, size, out);
        };
        self->methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
            return Of(f).real->pMethods->xUnfetch(Of(f).real, offset, page);
        };
        // Set for the database file but not for its journals, so that Read counts only the reads a
        // test means to fail.
        wrapped.isMainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        file->pMethods = &self->methods;
        return rc;
    }

    // Counts down and fails on reaching zero: after FailRead(3) two reads pass and the third
    // fails. The counter then stays at 0, so a repeat of the same read succeeds. The test of
    // isMainDatabase comes first so that journal reads don't use up the count.
    static int Read(sqlite3_file* f, void* data, int size, sqlite3_int64 offset) {
        File& file = Of(f);
        FlakyReads& self = *file.owner;
        if (file.isMainDatabase && self.readsUntilFailure > 0 && --self.readsUntilFailure == 0) {
            ++self.failed;
            return SQLITE_IOERR_READ;
        }
        return file.real->pMethods->xRead(file.real, data, size, offset);
    }

    sqlite3_vfs* base = nullptr;
    sqlite3_vfs vfs{};
    sqlite3_io_methods methods{};
    std::atomic<int> readsUntilFailure = 0;
    std::atomic<int> failed = 0;
};

// A single step, which gives a new store its one table; both tests judge a store by the rows in
// it.
constexpr const char* kMigrations[] = {
    "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT NOT NULL);",
};

TEST(DatabaseOpenStore, OneFailedReadDuringTheCheckLeavesAHealthyStoreInPlace) {
    Testing::TempDirectory folder;
    const std::string path = folder / "store.sqlite";
    {
        std::string movedAside;
        auto created = Database::OpenStore(path, kMigrations, movedAside);
        ASSERT_TRUE(std::holds_alternative<Database>(created));
        Database& db = std::get<Database>(created);
        ASSERT_TRUE(db.UseDurableJournal());
        // Enough rows for the check to read several pages.
        ASSERT_TRUE(
            db.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                       "INSERT INTO items(name) SELECT printf('item %d of the store', i) FROM n"));
    }
    // Fails each of the first eight reads in turn, so the error strikes at different points of the
    // opening. Every round gets a new wrapper and the same store.
    for (int read = 1; read <= 8; ++read) {
        SCOPED_TRACE("failing read " + std::to_string(read));
        FlakyReads flaky;
        flaky.FailRead(read);
        std::string movedAside;
        auto opened = Database::OpenStore(path, kMigrations, movedAside);
        // Shows that the fault really struck; if opening took fewer reads than this, the round
        // would prove nothing.
        EXPECT_EQ(flaky.Failed(), 1);
        EXPECT_TRUE(movedAside.empty()) << movedAside;
        ASSERT_TRUE(std::holds_alternative<Database>(opened))
            << std::get<Database::OpenFailure>(opened).message;
        EXPECT_EQ(std::get<Database>(opened).QueryText("SELECT count(*) FROM items").Value(), "2000");
    }
    int asideFiles = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        // Adds 1 for each name that contains the marker of a moved file and 0 for the others.
        asideFiles += entry.path().filename().string().find(".corrupt-") != std::string::npos;
    }
    EXPECT_EQ(asideFiles, 0);
}

TEST(DatabaseOpenStore, DamageThatASecondReadStillFindsIsMovedAside) {
    Testing::TempDirectory folder;
    const std::string path = folder / "store.sqlite";
    {
        std::string movedAside;
        auto created = Database::OpenStore(path, kMigrations, movedAside);
        ASSERT_TRUE(std::holds_alternative<Database>(created));
        // The 2000 rows spread over several pages, so the third page belongs to the data. The
        // database closes at the end of this scope, before the file is changed by hand.
        ASSERT_TRUE(std::get<Database>(created).Execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO items(name) SELECT printf('item %d of the store', i) FROM n"));
    }
    {
        // Garbage over the third page, inside the table.
        std::FILE* file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        // Lands at byte 8292, and 600 bytes from there end at 8891, inside the third page, which
        // covers 8192 to 12287. The first page with the file header stays whole.
        std::fseek(file, 2 * 4096 + 100, SEEK_SET);
        const std::string garbage(600, '\x5a');
        std::fwrite(garbage.data(), 1, garbage.size(), file);
        std::fclose(file);
    }
    std::string movedAside;
    auto opened = Database::OpenStore(path, kMigrations, movedAside);
    ASSERT_TRUE(std::holds_alternative<Database>(opened)) << std::get<Database::OpenFailure>(opened).message;
    // OpenStore still succeeds here; the move is told through this string, which stays empty when
    // nothing was moved.
    EXPECT_NE(movedAside.find("moved it aside"), std::string::npos) << movedAside;
    // The replacement has been through the migrations, so the table exists, but it holds none of
    // the old rows.
    EXPECT_EQ(std::get<Database>(opened).QueryText("SELECT count(*) FROM items").Value(), "0");
}

} // namespace
