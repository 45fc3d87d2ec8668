#pragma once

#include "platform/core/Result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace Sdk {

/// A prepared statement, finalized with its owner. Bind and step it with the SQLite API in the .cpp
/// files that include <sqlite3.h>; this header only owns the handle.
class SqliteStatement {
public:
    SqliteStatement() = default;
    explicit SqliteStatement(sqlite3_stmt* statement)
        : statement(statement) {}
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    sqlite3_stmt* Get() const { return statement; }
    explicit operator bool() const { return statement != nullptr; }

private:
    sqlite3_stmt* statement = nullptr;
};

/// One connection to an SQLite database file, used from one thread at a time. The local SDKs keep
/// their stores with it: once a store's schema is checked, UseDurableJournal puts it in WAL mode with
/// synchronous=FULL, so a commit that returned survives a crash of the process or of the machine, and
/// readers never block the writer.
class SqliteDatabase {
public:
    enum class Mode {
        /// Creates the file (and its folder) when missing.
        ReadWrite,
        /// Opens an existing file without changing it; fails when there is none.
        ReadOnly,
    };

    /// Opens `path` (an empty path gives a private in-memory database for ReadWrite). The Error
    /// names the file and what failed; `contentFailure` in the result tells a file that is not a
    /// usable database apart from an environment failure (permissions, locks, I/O).
    struct OpenFailure {
        std::string message;
        bool contentFailure = false;
        /// The store was written by a newer program (OpenStore); it is left as it is.
        bool newerProgram = false;
    };
    static std::variant<SqliteDatabase, OpenFailure> Open(const std::string& path, Mode mode,
                                                          int busyTimeoutMs = 2000);

    /// Opens a local store for writing and brings its schema to `migrations` (see Migrate). A file
    /// whose content cannot be used (not a database, damaged pages, another program's tables) is
    /// moved aside with its journal files as `<path>.corrupt-<UTC time>`, never deleted, and a
    /// fresh store is made in its place; `movedAside` then holds a sentence that says what was
    /// wrong and where the file went, for the caller to log as an error (empty otherwise). A store
    /// of a newer program, and failures of the environment (permissions, locks, a full disk), are
    /// returned as failures and leave the file alone.
    static std::variant<SqliteDatabase, OpenFailure>
    OpenStore(const std::string& path, std::span<const char* const> migrations, std::string& movedAside);

    SqliteDatabase(SqliteDatabase&& other) noexcept;
    SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;
    ~SqliteDatabase();

    /// Runs constant SQL (schema, transactions). Never pass text assembled from data: values go
    /// through prepared statements and their bind calls.
    Engine::Result<void> Execute(const char* sql);
    /// A statement that is kept and reused (prepared once per connection).
    Engine::Result<SqliteStatement> Prepare(const char* sql);

    /// `PRAGMA user_version`, the schema version the store was written with.
    Engine::Result<int> UserVersion();

    /// Brings the schema to `migrations.size()`: migration i turns version i into version i + 1
    /// and runs in the same transaction as the new version number, so a store is never left half
    /// migrated. A store written by a newer program (a version above the known ones) is refused and
    /// left as it is.
    Engine::Result<void> Migrate(std::span<const char* const> migrations);

    /// WAL journal with synchronous=FULL (nothing for an in-memory database). Call it after the
    /// schema checks, so that a file this program refuses is left exactly as it was.
    Engine::Result<void> UseDurableJournal();

    /// The text of an SQLite result code with the connection's last message.
    std::string Describe(int code) const;
    const std::string& Path() const { return path; }
    sqlite3* Handle() const { return db; }

private:
    SqliteDatabase(sqlite3* db, std::string path)
        : db(db)
        , path(std::move(path)) {}

    sqlite3* db = nullptr;
    std::string path;
};

/// Whether an SQLite result code means the file's content is unusable (not a database, damaged)
/// rather than a failure of the environment (locks, permissions, I/O).
bool IsSqliteContentFailure(int code);
/// The text of an SQLite result code, followed by the last message of `db` (which may be null)
/// when that says more.
std::string DescribeSqliteCode(sqlite3* db, int code);

/// Moves the database file at `path` and its journal files (-wal, -shm, -journal) aside to
/// `<path>.corrupt-<UTC time>` (with a number added when that exists) and syncs the folder. Returns
/// the new path of the database file, or an Error naming what could not be renamed.
Engine::Result<std::string> MoveDatabaseAside(const std::string& path);

/// Microseconds since the Unix epoch, the time stamp of the local stores.
std::int64_t UnixMicrosecondsNow();
/// "2024-05-02T10:11:12.345Z" for a time stamp of the local stores.
std::string FormatUtcTime(std::int64_t unixMicroseconds);

} // namespace Sdk
