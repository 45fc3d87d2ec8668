#include "platform/core/SettingsStore.h"

#include "platform/core/Log.h"
#include "platform/sdk/SqliteDatabase.h"

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace Engine {

namespace {

namespace fs = std::filesystem;

/// The kind column of a row; the numbers are part of the file format.
enum class Kind : int { Int = 0, Float = 1, String = 2 };

/// Variant index == Kind.
using Value = std::variant<int, float, std::string>;

constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY NOT NULL, kind "
                                     "INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kUpsert = "INSERT INTO entries(key, kind, value) VALUES(?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";

bool SameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const float* fa = std::get_if<float>(&a)) {
        // Bitwise, so that NaN equals itself and 0 and -0 differ.
        return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    }
    return a == b;
}

using Sdk::SqliteStatement;

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

/// Why a database could not be used. `unusableFile` marks failures of the file's content (not a
/// database, damaged, someone else's schema), which moving the file aside cures; the others come from
/// the environment (locks, permissions, I/O) and leave the file alone.
struct OpenFailure {
    std::string reason;
    bool unusableFile = false;
};

OpenFailure FailureOf(sqlite3* db, int code, std::string_view step) {
    return {std::string(step) + ": " + Sdk::DescribeSqliteCode(db, code), Sdk::IsSqliteContentFailure(code)};
}

/// An open database with the statements a save reuses. The handle is declared first so that it is
/// closed after the statements are finalized.
struct Connection {
    std::unique_ptr<sqlite3, DatabaseCloser> db;
    SqliteStatement begin;
    SqliteStatement commit;
    SqliteStatement rollback;
    SqliteStatement upsert;
    SqliteStatement remove;
    SqliteStatement removeAll;
};

/// The table as read at open, and whether rows that could not be read were left in the file.
struct Contents {
    std::map<std::string, Value, std::less<>> entries;
    bool skippedRows = false;
};

std::optional<OpenFailure> Prepare(sqlite3* db, const char* sql, SqliteStatement& out) {
    sqlite3_stmt* prepared = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
    out = SqliteStatement(prepared);
    if (rc != SQLITE_OK) {
        return FailureOf(db, rc, std::string("preparing \"") + sql + "\"");
    }
    return std::nullopt;
}

/// Runs a statement that returns no rows we need, ready for its next use afterwards.
int Run(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    while (rc == SQLITE_ROW) {
        rc = sqlite3_step(stmt);
    }
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

/// Runs a one-shot statement and hands each row to `onRow`.
template <class OnRow> std::optional<OpenFailure> Query(sqlite3* db, const char* sql, OnRow onRow) {
    SqliteStatement stmt;
    if (auto failure = Prepare(db, sql, stmt)) {
        return failure;
    }
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW) {
        if (auto failure = onRow(stmt.Get())) {
            return failure;
        }
    }
    if (rc != SQLITE_DONE) {
        return FailureOf(db, rc, std::string("running \"") + sql + "\"");
    }
    return std::nullopt;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    const int size = sqlite3_column_bytes(stmt, column);
    return text != nullptr ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

/// WAL journaling with a sync at every commit: a save that returned survives a power loss.
std::optional<OpenFailure> ConfigureJournal(sqlite3* db, Log& log, const std::string& path) {
    std::string mode;
    if (auto failure =
            Query(db, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* stmt) -> std::optional<OpenFailure> {
                mode = ColumnText(stmt, 0);
                return std::nullopt;
            })) {
        return failure;
    }
    if (mode != "wal") {
        // Still atomic and durable with a rollback journal, only slower; worth knowing, not fatal.
        log.Warning("SettingsStore: " + path + " could not use WAL journaling (journal mode is \"" + mode +
                    "\")");
    }
    const int rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        return FailureOf(db, rc, "setting synchronous=FULL");
    }
    // A log that an unusually large save made long is cut back when it is next restarted.
    const int limited = sqlite3_exec(db, "PRAGMA journal_size_limit=65536", nullptr, nullptr, nullptr);
    if (limited != SQLITE_OK) {
        return FailureOf(db, limited, "setting journal_size_limit");
    }
    return std::nullopt;
}

/// Accepts an empty database (`needsTable` then asks for the table to be made) or one that holds
/// exactly our table. Only reads, so that someone else's database is left as it was.
std::optional<OpenFailure> CheckSchema(sqlite3* db, bool& needsTable) {
    // The first statement reads the file header, so a file that is no database fails here.
    std::vector<std::string> tables;
    if (auto failure = Query(db,
                             "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                             [&](sqlite3_stmt* stmt) -> std::optional<OpenFailure> {
                                 tables.push_back(ColumnText(stmt, 0));
                                 return std::nullopt;
                             })) {
        return failure;
    }
    needsTable = tables.empty();
    if (needsTable) {
        return std::nullopt;
    }
    if (tables != std::vector<std::string>{"entries"}) {
        std::string names;
        for (const std::string& name : tables) {
            names += (names.empty() ? "" : ", ") + name;
        }
        return OpenFailure{"not a settings database: it holds the tables " + names, true};
    }
    std::vector<std::string> columns;
    if (auto failure = Query(db, "SELECT name FROM pragma_table_info('entries') ORDER BY cid",
                             [&](sqlite3_stmt* stmt) -> std::optional<OpenFailure> {
                                 columns.push_back(ColumnText(stmt, 0));
                                 return std::nullopt;
                             })) {
        return failure;
    }
    if (columns != std::vector<std::string>{"key", "kind", "value"}) {
        return OpenFailure{"not a settings database: its entries table has other columns", true};
    }
    return std::nullopt;
}

std::optional<OpenFailure> CheckIntegrity(sqlite3* db) {
    std::string problems;
    if (auto failure = Query(db, "PRAGMA quick_check", [&](sqlite3_stmt* stmt) -> std::optional<OpenFailure> {
            const std::string line = ColumnText(stmt, 0);
            if (line != "ok") {
                problems += (problems.empty() ? "" : "; ") + line;
            }
            return std::nullopt;
        })) {
        return failure;
    }
    if (!problems.empty()) {
        return OpenFailure{"damaged database: " + problems, true};
    }
    return std::nullopt;
}

const char* TypeName(int columnType) {
    switch (columnType) {
    case SQLITE_INTEGER:
        return "integer";
    case SQLITE_FLOAT:
        return "real";
    case SQLITE_TEXT:
        return "text";
    case SQLITE_BLOB:
        return "blob";
    default:
        return "null";
    }
}

/// Reads one row's value into `out`; false when the kind and the stored type do not fit together.
/// (An out-parameter rather than an optional variant: g++ 12 with the sanitizers mistakes the moved
/// optional's string for an uninitialised one.)
bool ReadValue(sqlite3_stmt* stmt, Value& out) {
    const std::int64_t kind = sqlite3_column_int64(stmt, 1);
    const int type = sqlite3_column_type(stmt, 2);
    if (kind == static_cast<int>(Kind::Int) && type == SQLITE_INTEGER) {
        const std::int64_t value = sqlite3_column_int64(stmt, 2);
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
            out.emplace<0>(static_cast<int>(value));
            return true;
        }
    } else if (kind == static_cast<int>(Kind::Float) && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
        out.emplace<1>(static_cast<float>(sqlite3_column_double(stmt, 2)));
        return true;
    } else if (kind == static_cast<int>(Kind::Float) && type == SQLITE_NULL) {
        // SQLite stores a NaN as NULL.
        out.emplace<1>(std::numeric_limits<float>::quiet_NaN());
        return true;
    } else if (kind == static_cast<int>(Kind::String) && type == SQLITE_TEXT) {
        out.emplace<2>(ColumnText(stmt, 2));
        return true;
    }
    return false;
}

std::optional<OpenFailure> Load(sqlite3* db, Contents& contents, Log& log, const std::string& path) {
    return Query(db, "SELECT key, kind, value FROM entries",
                 [&](sqlite3_stmt* stmt) -> std::optional<OpenFailure> {
                     std::string key = ColumnText(stmt, 0);
                     if (Value value; ReadValue(stmt, value)) {
                         contents.entries.insert_or_assign(std::move(key), std::move(value));
                     } else {
                         // Left in the file untouched; a later write of the key replaces it.
                         contents.skippedRows = true;
                         log.Warning("SettingsStore: skipped the unreadable entry \"" + key + "\" in " +
                                     path + " (kind " + std::to_string(sqlite3_column_int64(stmt, 1)) +
                                     " with a " + TypeName(sqlite3_column_type(stmt, 2)) + " value)");
                     }
                     return std::nullopt;
                 });
}

std::optional<OpenFailure> OpenConnection(const std::string& path, const SettingsStore::Options& options,
                                          Log& log, Connection& connection, Contents& contents) {
    // SQLite would delete the log of an empty database file at the first read, with whatever
    // commits it holds that were never copied into the file.
    std::error_code ec;
    if (fs::exists(path, ec) && fs::file_size(path, ec) == 0 && fs::exists(path + "-wal", ec) &&
        fs::file_size(path + "-wal", ec) > 0 && !ec) {
        return OpenFailure{"the database file is empty but its write-ahead log is not", true};
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    connection.db.reset(raw);
    if (rc != SQLITE_OK) {
        return FailureOf(raw, rc, "opening");
    }
    sqlite3* db = raw;
    // Until the file has passed every check, closing must leave its write-ahead log in place (SQLite
    // deletes it when the last connection closes): a file that fails is kept whole, log included.
    int keepLog = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    bool needsTable = false;
    if (auto failure = CheckSchema(db, needsTable)) {
        return failure;
    }
    if (auto failure = CheckIntegrity(db)) {
        return failure;
    }
    if (auto failure = ConfigureJournal(db, log, path)) {
        return failure;
    }
    if (needsTable) {
        const int created = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
        if (created != SQLITE_OK) {
            return FailureOf(db, created, "creating the entries table");
        }
    }
    if (auto failure = Load(db, contents, log, path)) {
        return failure;
    }
    const std::pair<const char*, SqliteStatement*> statements[] = {
        {"BEGIN IMMEDIATE", &connection.begin},
        {"COMMIT", &connection.commit},
        {"ROLLBACK", &connection.rollback},
        {kUpsert, &connection.upsert},
        {"DELETE FROM entries WHERE key = ?1", &connection.remove},
        {"DELETE FROM entries", &connection.removeAll},
    };
    for (const auto& [sql, statement] : statements) {
        if (auto failure = Prepare(db, sql, *statement)) {
            return failure;
        }
    }
    keepLog = 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
    // The log is copied into the database file as soon as it holds 8 pages (SQLite's default is
    // 1,000), within the save that reached them; once copied, the next save writes the log from its
    // start again, so the log keeps the size of a few saves and reuses its disk blocks, which a
    // nearly full disk may not have to give. Copying every few saves costs far less than after each
    // one (a checkpoint syncs the database file), and one that cannot run (a reader holds an old
    // snapshot, the disk is full) loses nothing: the commits stay in the log.
    sqlite3_wal_autocheckpoint(db, 8);
    return std::nullopt;
}

/// `path` as an SQLite file URI with `query`; the characters a URI gives meaning to are escaped.
std::string FileUri(const std::string& path, const char* query) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            const auto byte = static_cast<unsigned char>(c);
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 15];
        } else {
            uri += c;
        }
    }
    return uri + query;
}

/// Opens the file for reading only: nothing is written, and no file is left beside it. A file
/// without a write-ahead log is opened as immutable (SQLite then makes no -shm file); one with a log
/// is read through it, so that its newest commits are seen, or, where the -shm file cannot be made
/// (a read-only file system), as immutable without them (`missedLog` is then set).
std::optional<OpenFailure> OpenReadOnlyConnection(const std::string& path,
                                                  const SettingsStore::Options& options, Log& log,
                                                  Connection& connection, Contents& contents,
                                                  bool& missedLog) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        return OpenFailure{"there is no database file", false};
    }
    const bool hasLog = fs::exists(path + "-wal", ec) && fs::file_size(path + "-wal", ec) > 0;
    std::optional<OpenFailure> failure;
    for (const char* query : {"?mode=ro", "?mode=ro&immutable=1"}) {
        if (!hasLog && std::string_view(query) == "?mode=ro") {
            continue;
        }
        missedLog = hasLog && std::string_view(query) != "?mode=ro";
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(FileUri(path, query).c_str(), &raw,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
        connection.db.reset(raw);
        if (rc != SQLITE_OK) {
            failure = FailureOf(raw, rc, "opening read-only");
            continue;
        }
        sqlite3_extended_result_codes(raw, 1);
        sqlite3_busy_timeout(raw, options.busyTimeoutMs);
        bool needsTable = false;
        failure = CheckSchema(raw, needsTable);
        if (!failure) {
            failure = CheckIntegrity(raw);
        }
        if (!failure && !needsTable) {
            failure = Load(raw, contents, log, path);
        }
        if (!failure || failure->unusableFile) {
            return failure;
        }
    }
    return failure;
}

} // namespace

struct SettingsStore::Impl {
    Log* log = nullptr;
    std::string path;
    Options options;
    std::optional<Connection> connection;
    std::map<std::string, Value, std::less<>> entries;
    /// Keys written or deleted since the last successful save.
    std::set<std::string, std::less<>> dirty;
    /// A DeleteAll() not yet saved: the save empties the table before writing `dirty`.
    bool clearAll = false;
    /// The file holds rows that could not be read (and so are not in `entries`).
    bool skippedRows = false;
    bool closed = false;
    /// Opened for reading only (asked for, or the file cannot be written): saves write nothing.
    bool readOnly = false;
    /// Saves that failed in a row since the last one that worked; only the first is reported.
    int failedSaves = 0;
    SaveFailureListener onSaveFailure;

    ~Impl() {
        if (closed && Pending() && !path.empty()) {
            log->Error("SettingsStore: changes made to " + path + " after it was closed are lost");
        }
        (void)Close();
    }

    /// Opens for reading only; a file that cannot be read is reported, never moved or repaired.
    void StartReadOnly() {
        readOnly = true;
        Connection opened;
        Contents contents;
        bool missedLog = false;
        if (std::optional<OpenFailure> failure =
                OpenReadOnlyConnection(path, options, *log, opened, contents, missedLog)) {
            log->Error("SettingsStore: cannot read " + path + " (" + failure->reason + ")");
            return;
        }
        if (missedLog) {
            log->Warning("SettingsStore: " + path +
                         "-wal cannot be read without writing beside it; "
                         "its newest commits are not seen");
        }
        connection = std::move(opened);
        entries = std::move(contents.entries);
        skippedRows = contents.skippedRows;
    }

    void Start() {
        if (options.readOnly) {
            StartReadOnly();
            return;
        }
        std::error_code ec;
        const fs::path folder = fs::path(path).parent_path();
        if (!folder.empty()) {
            fs::create_directories(folder, ec);
        }
        std::optional<OpenFailure> failure = TryOpen();
        if (!failure && sqlite3_db_readonly(connection->db.get(), "main") == 1) {
            failure = OpenFailure{"the file cannot be written", false};
            connection.reset();
            entries.clear();
        }
        if (!failure) {
            return;
        }
        if (ec) {
            failure->reason += " (creating its folder failed: " + ec.message() + ")";
        }
        if (!failure->unusableFile) {
            // A folder that cannot be written (a read-only file system) still has the stored
            // progress to play from.
            Connection opened;
            Contents contents;
            bool missedLog = false;
            if (!OpenReadOnlyConnection(path, options, *log, opened, contents, missedLog)) {
                connection = std::move(opened);
                entries = std::move(contents.entries);
                skippedRows = contents.skippedRows;
                readOnly = true;
                log->Warning(
                    "SettingsStore: cannot write " + path + " (" + failure->reason +
                    "); playing from the stored data, but nothing of this run will be saved" +
                    (missedLog ? " (and the newest commits in its write-ahead log are not seen)" : ""));
                return;
            }
            log->Error("SettingsStore: cannot open " + path + " (" + failure->reason +
                       "); running in memory, nothing will be saved");
            return;
        }
        const Result<std::string> moved = Sdk::MoveDatabaseAside(path);
        if (!moved) {
            log->Error("SettingsStore: " + path + " is not a readable settings database (" + failure->reason +
                       ") and could not be moved aside (" + moved.ErrorMessage() +
                       "); running in memory, nothing will be saved");
            return;
        }
        const std::string& aside = *moved;
        if (std::optional<OpenFailure> again = TryOpen()) {
            log->Error("SettingsStore: " + path + " is not a readable settings database (" + failure->reason +
                       "); moved it aside to " + aside + ", but a fresh store cannot be made there (" +
                       again->reason + "); running in memory, nothing will be saved");
            return;
        }
        log->Error("SettingsStore: " + path + " is not a readable settings database (" + failure->reason +
                   "); moved it aside to " + aside + " and started a fresh store");
    }

    std::optional<OpenFailure> TryOpen() {
        Connection opened;
        Contents contents;
        if (std::optional<OpenFailure> failure = OpenConnection(path, options, *log, opened, contents)) {
            return failure;
        }
        connection = std::move(opened);
        entries = std::move(contents.entries);
        skippedRows = contents.skippedRows;
        return std::nullopt;
    }

    void Set(std::string_view key, Value value) {
        auto it = entries.find(key);
        if (it != entries.end()) {
            if (SameValue(it->second, value)) {
                return;
            }
            it->second = std::move(value);
        } else {
            entries.emplace(std::string(key), std::move(value));
        }
        dirty.emplace(key);
    }

    template <class T> const T* Find(std::string_view key) const {
        auto it = entries.find(key);
        return it != entries.end() ? std::get_if<T>(&it->second) : nullptr;
    }

    bool Pending() const { return clearAll || !dirty.empty(); }

    /// Binds and runs the statement that brings `key` in the file to its in-memory state.
    int WriteKey(const std::string& key) {
        auto it = entries.find(key);
        sqlite3_stmt* stmt = it != entries.end() ? connection->upsert.Get() : connection->remove.Get();
        sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (it != entries.end()) {
            const Value& value = it->second;
            sqlite3_bind_int(stmt, 2, static_cast<int>(value.index()));
            if (const int* i = std::get_if<int>(&value)) {
                sqlite3_bind_int(stmt, 3, *i);
            } else if (const float* f = std::get_if<float>(&value)) {
                sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
            } else {
                const std::string& s = std::get<std::string>(value);
                sqlite3_bind_text64(stmt, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
            }
        }
        const int rc = Run(stmt);
        sqlite3_clear_bindings(stmt);
        return rc;
    }

    /// The whole save transaction; returns the first failing SQLite code, or SQLITE_OK.
    int WriteTransaction(std::string& message) {
        sqlite3* db = connection->db.get();
        auto fail = [&](int rc) {
            message = Sdk::DescribeSqliteCode(db, rc);
            if (sqlite3_get_autocommit(db) == 0) {
                Run(connection->rollback.Get());
            }
            return rc;
        };
        int rc = Run(connection->begin.Get());
        if (rc != SQLITE_OK) {
            return fail(rc);
        }
        if (clearAll && (rc = Run(connection->removeAll.Get())) != SQLITE_OK) {
            return fail(rc);
        }
        for (const std::string& key : dirty) {
            if ((rc = WriteKey(key)) != SQLITE_OK) {
                return fail(rc);
            }
        }
        if ((rc = Run(connection->commit.Get())) != SQLITE_OK) {
            return fail(rc);
        }
        return SQLITE_OK;
    }

    Result<void> Save(bool closing) {
        if (closed) {
            const std::string message = "SettingsStore: cannot save " + path + ": the store is closed";
            log->Error(message);
            return Error{message};
        }
        if (!Pending()) {
            return {};
        }
        if (readOnly) {
            // Said once when the store opened; the changes stay readable in memory.
            return Error{"SettingsStore: " + path + " is open for reading only; nothing is saved"};
        }
        if (!connection) {
            dirty.clear();
            clearAll = false;
            return {};
        }
        std::string detail;
        if (WriteTransaction(detail) != SQLITE_OK) {
            const std::string message =
                "SettingsStore: could not save " + std::to_string(dirty.size()) +
                (clearAll ? " changes and a full deletion" : " changes") + " to " + path + ": " + detail +
                (closing ? "; they are lost" : "; they stay pending for the next save");
            // A save is retried by every later save; one report per spell keeps the log (often on
            // the same full disk) from filling with the same line. The last one is always told.
            if (++failedSaves == 1 || closing) {
                log->Error(message + (closing || failedSaves > 1 ? ""
                                                                 : " (further failures are not repeated "
                                                                   "until a save works again)"));
                if (onSaveFailure && failedSaves == 1) {
                    onSaveFailure(message);
                }
            }
            return Error{message};
        }
        if (failedSaves > 0) {
            log->Info("SettingsStore: saving to " + path + " works again after " +
                      std::to_string(failedSaves) + (failedSaves == 1 ? " failed save" : " failed saves"));
            failedSaves = 0;
        }
        if (clearAll) {
            skippedRows = false;
        }
        dirty.clear();
        clearAll = false;
        return {};
    }

    Result<void> Close() {
        if (closed) {
            return {};
        }
        Result<void> saved = Save(true);
        connection.reset();
        closed = true;
        return saved;
    }
};

SettingsStore::SettingsStore(std::unique_ptr<Impl> impl)
    : impl(std::move(impl)) {}
SettingsStore::SettingsStore(SettingsStore&& other) noexcept = default;
SettingsStore& SettingsStore::operator=(SettingsStore&& other) noexcept = default;
SettingsStore::~SettingsStore() = default;

SettingsStore SettingsStore::Open(const std::string& path, Log& log, Options options) {
    auto impl = std::make_unique<Impl>();
    impl->log = &log;
    impl->path = path;
    impl->options = options;
    impl->Start();
    return SettingsStore(std::move(impl));
}

SettingsStore SettingsStore::OpenInMemory(Log& log) {
    auto impl = std::make_unique<Impl>();
    impl->log = &log;
    return SettingsStore(std::move(impl));
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    const int* value = impl->Find<int>(key);
    return value != nullptr ? *value : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    const float* value = impl->Find<float>(key);
    return value != nullptr ? *value : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const std::string* value = impl->Find<std::string>(key);
    return value != nullptr ? *value : std::string(defaultValue);
}

void SettingsStore::SetInt(std::string_view key, int value) {
    impl->Set(key, Value(std::in_place_index<0>, value));
}

void SettingsStore::SetFloat(std::string_view key, float value) {
    impl->Set(key, Value(std::in_place_index<1>,
                         std::isnan(value) ? std::numeric_limits<float>::quiet_NaN() : value));
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    impl->Set(key, Value(std::in_place_index<2>, std::string(value)));
}

bool SettingsStore::HasKey(std::string_view key) const {
    return impl->entries.find(key) != impl->entries.end();
}

void SettingsStore::DeleteKey(std::string_view key) {
    auto it = impl->entries.find(key);
    if (it == impl->entries.end()) {
        return;
    }
    impl->entries.erase(it);
    impl->dirty.emplace(key);
}

void SettingsStore::DeleteAll() {
    if (impl->entries.empty() && impl->dirty.empty() && !impl->skippedRows) {
        return;
    }
    impl->entries.clear();
    impl->dirty.clear();
    impl->clearAll = true;
}

Result<void> SettingsStore::Save() {
    return impl->Save(false);
}

void SettingsStore::SetSaveFailureListener(SaveFailureListener listener) {
    impl->onSaveFailure = std::move(listener);
}

bool SettingsStore::LastSaveFailed() const {
    return impl->failedSaves > 0;
}

Result<void> SettingsStore::Close() {
    return impl->Close();
}

bool SettingsStore::Persistent() const {
    return impl->connection.has_value();
}

bool SettingsStore::ReadOnly() const {
    return impl->readOnly;
}

bool SettingsStore::HasPendingChanges() const {
    return impl->Pending();
}

const std::string& SettingsStore::Path() const {
    return impl->path;
}

} // namespace Engine
