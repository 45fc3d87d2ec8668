#pragma once

#include "platform/core/Result.h"
#include "platform/sqlite/Statement.h"

#include <span>
#include <string>
#include <utility>
#include <variant>

struct sqlite3;

namespace Sqlite {

/// One connection to an SQLite database file, used from one thread at a time; the one way this
/// program reaches SQLite. A store checks its schema, then calls UseDurableJournal (WAL with
/// synchronous=FULL): a commit that returned survives a crash of the process or of the machine, and
/// readers never block the writer.
class Database {
public:
    enum class Mode {
        /// Creates the file (and its folder) when missing.
        ReadWrite,
        /// Reads an existing file and leaves its folder byte for byte as it was (see Open).
        ReadOnly,
    };

    struct Options {
        /// Longest wait for another connection to release the file, per statement.
        int busyTimeoutMs = 2000;
        /// Keep the write-ahead log when the connection closes (SQLite deletes it after the last
        /// connection), so that a file refused by the caller's checks is left whole, log included.
        bool keepLogOnClose = false;
    };

    /// Why Open failed. `damaged` tells a file that is not a usable database (not a database,
    /// damaged pages) apart from an environment failure (permissions, locks, I/O, a full disk).
    struct OpenFailure {
        std::string message;
        bool damaged = false;
        /// The store was written by a newer program (OpenStore); it is left as it is.
        bool newerProgram = false;
    };

    /// Opens `path` (an empty path gives a private in-memory database for ReadWrite) and reads its
    /// header, so that a file that is not a database fails here. ReadOnly writes nothing beside the
    /// file: without a write-ahead log it is opened as immutable; with one, the file and its log are
    /// copied to a private temporary folder first and the copy is read (and removed with the
    /// connection), so that the newest commits are seen without a -shm file in the store's folder.
    /// Where no copy can be made, the file is read as immutable without its log (MissedLog()).
    static std::variant<Database, OpenFailure> Open(const std::string& path, Mode mode, Options options);
    static std::variant<Database, OpenFailure> Open(const std::string& path, Mode mode) {
        return Open(path, mode, Options{});
    }

    /// Opens a local store for writing and brings its schema to `migrations` (see Migrate). A file
    /// whose content cannot be used (not a database, damaged pages, another program's tables) is
    /// checked once more on a fresh connection, so that one failed read does not pass for damage,
    /// and only then moved aside with its journal files as `<path>.corrupt-<UTC time>` (never
    /// deleted); a fresh store is made in its place and `movedAside` holds a sentence that says what
    /// was wrong and where the file went (empty otherwise). A store of a newer program, and failures
    /// of the environment, are returned as failures and leave the file alone.
    static std::variant<Database, OpenFailure>
    OpenStore(const std::string& path, std::span<const char* const> migrations, std::string& movedAside);

    /// Opens a local store for reading (Mode::ReadOnly) and checks that it is one: an Error names the
    /// file when there is none, it is not a database, it has no schema version (not `kind`'s tables),
    /// or it was written by a newer program (a version above `knownVersion`).
    static Engine::Result<Database> OpenReadOnlyStore(const std::string& path, int knownVersion,
                                                      const std::string& kind);

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    /// Runs constant SQL (schema, pragmas, transactions). Never pass text assembled from data:
    /// values go through a statement's Bind calls.
    Engine::Result<void> Execute(const char* sql);
    /// A statement kept and reused for the connection's lifetime.
    Engine::Result<Statement> Prepare(const char* sql);
    /// A statement to prepare with PrepareAll.
    struct Prepared {
        Statement* statement;
        const char* sql;
    };
    /// Prepares each statement for keeping; the first failure.
    Engine::Result<void> PrepareAll(std::span<const Prepared> statements);
    /// A statement run once or a few times (not kept in SQLite's long-lived cache).
    Engine::Result<Statement> Query(const char* sql);
    /// The first column of the first row of `sql` as text ("" without a row).
    Engine::Result<std::string> QueryText(const char* sql);

    /// `PRAGMA user_version`, the schema version the store was written with.
    Engine::Result<int> UserVersion();
    /// Brings the schema to `migrations.size()`: migration i turns version i into version i + 1 and
    /// runs in the same transaction as the new version number, so a store is never left half
    /// migrated. A store written by a newer program (a version above the known ones) is refused and
    /// left as it is.
    Engine::Result<void> Migrate(std::span<const char* const> migrations);
    /// WAL journal with synchronous=FULL (nothing for an in-memory database). Call it after the
    /// schema checks, so that a file this program refuses is left exactly as it was.
    Engine::Result<void> UseDurableJournal();
    /// How deep ContentProblem looks: Quick reads every page (`quick_check`), Full also checks that
    /// every index finds its rows (`integrity_check`; slower on a large store).
    enum class Check { Quick, Full };
    /// Why the content is damaged, or an empty string. A read that fails for a reason other than
    /// damage is returned as an Error. Only reads.
    Engine::Result<std::string> ContentProblem(Check check);

    /// Whether SQLite opened the file for reading only (a read-only folder or file).
    bool IsReadOnly() const;
    /// Whether a transaction is open (a failed statement may have ended it).
    bool InTransaction() const;
    std::int64_t LastInsertRowId() const;
    /// See Options::keepLogOnClose.
    void KeepLogOnClose(bool keep);
    /// Copies the write-ahead log into the file once it holds `pages` pages.
    void AutoCheckpoint(int pages);
    /// The read-only copy did not include the write-ahead log (see Open).
    bool MissedLog() const { return missedLog; }

    /// The text of an SQLite result code with the connection's last message.
    std::string Describe(int code) const;
    const std::string& Path() const { return path; }
    /// The path for messages: "(in memory)" for an in-memory database.
    std::string ShownPath() const { return path.empty() ? std::string("(in memory)") : path; }

private:
    /// Why a file holding tables but no schema version is another program's, or an empty string.
    Engine::Result<std::string> ForeignTables();
    Database(sqlite3* db, std::string path)
        : db(db)
        , path(std::move(path)) {}
    Engine::Result<Statement> PrepareWith(const char* sql, unsigned flags);
    void CloseNow();

    sqlite3* db = nullptr;
    std::string path;
    /// The private copy a read-only open reads; removed on close.
    std::string snapshotFolder;
    bool missedLog = false;
};

} // namespace Sqlite
