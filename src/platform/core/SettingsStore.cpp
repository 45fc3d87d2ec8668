#include "platform/core/SettingsStore.h"

#include "platform/core/Log.h"
#include "platform/sqlite/Database.h"
#include "platform/sqlite/MoveAside.h"
#include "platform/sqlite/WriteAheadLog.h"
#include "platform/sqlite/WriteTransaction.h"

#include <algorithm>
#include <bit>
#include <chrono>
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

/// Why a database could not be used. `unusableFile` marks failures of the file's content (not a
/// database, damaged, someone else's schema), which moving the file aside cures; the others come from
/// the environment (locks, permissions, I/O) and leave the file alone.
struct OpenFailure {
    std::string reason;
    bool unusableFile = false;
};

OpenFailure FailureOf(const Sqlite::Statement& statement, const std::string& message) {
    return {message, Sqlite::IsDamage(statement.LastCode())};
}

/// An open database with the statements a save reuses. The database is declared first so that it
/// is closed after the statements are finalized.
struct Connection {
    std::optional<Sqlite::Database> db;
    Sqlite::WriteTransaction transaction;
    Sqlite::Statement upsert;
    Sqlite::Statement remove;
    Sqlite::Statement removeAll;
};

/// The table as read at open, and whether rows that could not be read were left in the file.
struct Contents {
    std::map<std::string, Value, std::less<>> entries;
    bool skippedRows = false;
    /// Saves in the write-ahead log that a damaged frame before them kept from being read.
    std::int64_t lostLogCommits = 0;
};

/// Runs a one-shot statement and hands each row to `onRow`.
template <class OnRow>
std::optional<OpenFailure> ForEachRow(Sqlite::Database& db, const char* sql, OnRow onRow) {
    Engine::Result<Sqlite::Statement> query = db.Query(sql);
    if (!query) {
        return OpenFailure{query.ErrorMessage(), false};
    }
    for (;;) {
        Engine::Result<bool> row = query->Step();
        if (!row) {
            return FailureOf(*query, row.ErrorMessage());
        }
        if (!*row) {
            return std::nullopt;
        }
        if (auto failure = onRow(*query)) {
            return failure;
        }
    }
}

/// The write-ahead log's size after it restarts, and the disk blocks reserved for it.
constexpr std::int64_t kReservedLogBytes = 64 * 1024;

/// WAL journaling with a sync at every commit: a save that returned survives a power loss.
std::optional<OpenFailure> ConfigureJournal(Sqlite::Database& db, Log& log, const std::string& path) {
    Engine::Result<std::string> mode = db.QueryText("PRAGMA journal_mode=WAL");
    if (!mode) {
        return OpenFailure{mode.ErrorMessage(), false};
    }
    if (*mode != "wal") {
        // Still atomic and durable with a rollback journal, only slower; worth knowing, not fatal.
        log.Warning("SettingsStore: " + path + " could not use WAL journaling (journal mode is \"" + *mode +
                    "\")");
    }
    const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(kReservedLogBytes);
    for (const char* pragma : {"PRAGMA synchronous=FULL", limit.c_str()}) {
        if (Engine::Result<void> set = db.Execute(pragma); !set) {
            return OpenFailure{set.ErrorMessage(), false};
        }
    }
    return std::nullopt;
}

/// Accepts an empty database (`needsTable` then asks for the table to be made) or one that holds
/// exactly our table. Only reads, so that someone else's database is left as it was.
std::optional<OpenFailure> CheckSchema(Sqlite::Database& db, bool& needsTable) {
    std::vector<std::string> tables;
    if (auto failure = ForEachRow(db,
                                  "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                                  "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                                  [&](const Sqlite::Statement& row) -> std::optional<OpenFailure> {
                                      tables.push_back(row.Text(0));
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
    if (auto failure = ForEachRow(db, "SELECT name FROM pragma_table_info('entries') ORDER BY cid",
                                  [&](const Sqlite::Statement& row) -> std::optional<OpenFailure> {
                                      columns.push_back(row.Text(0));
                                      return std::nullopt;
                                  })) {
        return failure;
    }
    if (columns != std::vector<std::string>{"key", "kind", "value"}) {
        return OpenFailure{"not a settings database: its entries table has other columns", true};
    }
    return std::nullopt;
}

/// The whole check, every page and every index: the store is small, and damage that only a full
/// check finds (a row out of key order) makes saves go where loading never looks.
std::optional<OpenFailure> CheckIntegrity(Sqlite::Database& db) {
    Engine::Result<std::string> problem = db.ContentProblem(Sqlite::Database::Check::Full);
    if (!problem) {
        return OpenFailure{problem.ErrorMessage(), false};
    }
    if (!problem->empty()) {
        return OpenFailure{*problem, true};
    }
    return std::nullopt;
}

/// Reads the value of a row (kind in column `first`, value in `first + 1`) into `out`; false when the
/// kind and the stored type do not fit together. (An out-parameter rather than an optional variant:
/// g++ 12 with the sanitizers mistakes the moved optional's string for an uninitialised one.)
bool ReadValue(const Sqlite::Statement& row, int first, Value& out) {
    const std::int64_t kind = row.Int64(first);
    const Sqlite::ColumnType type = row.Type(first + 1);
    using Sqlite::ColumnType;
    if (kind == static_cast<int>(Kind::Int) && type == ColumnType::Integer) {
        const std::int64_t value = row.Int64(first + 1);
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
            out.emplace<0>(static_cast<int>(value));
            return true;
        }
    } else if (kind == static_cast<int>(Kind::Float) &&
               (type == ColumnType::Float || type == ColumnType::Integer)) {
        out.emplace<1>(static_cast<float>(row.Double(first + 1)));
        return true;
    } else if (kind == static_cast<int>(Kind::Float) && type == ColumnType::Null) {
        // SQLite stores a NaN as NULL.
        out.emplace<1>(std::numeric_limits<float>::quiet_NaN());
        return true;
    } else if (kind == static_cast<int>(Kind::String) && type == ColumnType::Text) {
        out.emplace<2>(row.Text(first + 1));
        return true;
    }
    return false;
}

/// Reads the table. Every key must be text, appear once and be found again through the key's index:
/// a key stored as a blob, or a row the index does not lead to, would take the place of the row that
/// saves write, so that saved progress is never read back. Such a file is damaged.
std::optional<OpenFailure> Load(Sqlite::Database& db, Contents& contents, Log& log, const std::string& path) {
    Engine::Result<Sqlite::Statement> lookup = db.Query("SELECT count(*) FROM entries WHERE key = ?1");
    if (!lookup) {
        return OpenFailure{lookup.ErrorMessage(), false};
    }
    std::set<std::string, std::less<>> seen;
    return ForEachRow(
        db, "SELECT key, typeof(key), kind, value FROM entries",
        [&](const Sqlite::Statement& row) -> std::optional<OpenFailure> {
            std::string key = row.Text(0);
            if (row.Text(1) != "text") {
                return OpenFailure{"damaged database: the key \"" + key + "\" is stored as " + row.Text(1),
                                   true};
            }
            if (!seen.insert(key).second) {
                return OpenFailure{"damaged database: the key \"" + key + "\" is stored twice", true};
            }
            Engine::Result<bool> found = lookup->Bind(1, key).Step();
            const std::int64_t matches = found && *found ? lookup->Int64(0) : -1;
            lookup->Reset();
            if (!found) {
                return FailureOf(*lookup, found.ErrorMessage());
            }
            if (matches != 1) {
                return OpenFailure{"damaged database: the key \"" + key + "\" is not found through its index",
                                   true};
            }
            if (Value value; ReadValue(row, 2, value)) {
                contents.entries.insert_or_assign(std::move(key), std::move(value));
            } else {
                // Left in the file untouched; a later write of the key replaces it.
                contents.skippedRows = true;
                log.Warning("SettingsStore: skipped the unreadable entry \"" + key + "\" in " + path +
                            " (kind " + std::to_string(row.Int64(2)) + " with a " +
                            Sqlite::TypeName(row.Type(3)) + " value)");
            }
            return std::nullopt;
        });
}

/// What can still be read of a damaged store, for the fresh one that replaces it: each text key
/// with a readable value, the row found through the key's index first (that is the one saves wrote).
std::map<std::string, Value, std::less<>> Salvage(const std::string& path) {
    std::map<std::string, Value, std::less<>> salvaged;
    auto opened = Sqlite::Database::Open(path, Sqlite::Database::Mode::ReadOnly);
    auto* db = std::get_if<Sqlite::Database>(&opened);
    if (db == nullptr) {
        return salvaged;
    }
    std::vector<std::string> keys;
    (void)ForEachRow(*db, "SELECT DISTINCT CAST(key AS TEXT) FROM entries",
                     [&](const Sqlite::Statement& row) -> std::optional<OpenFailure> {
                         keys.push_back(row.Text(0));
                         return std::nullopt;
                     });
    Engine::Result<Sqlite::Statement> byIndex = db->Query("SELECT kind, value FROM entries WHERE key = ?1");
    Engine::Result<Sqlite::Statement> byScan =
        db->Query("SELECT kind, value FROM entries NOT INDEXED WHERE CAST(key AS TEXT) = ?1 ORDER BY "
                  "typeof(key) = 'text' DESC");
    for (const std::string& key : keys) {
        for (Engine::Result<Sqlite::Statement>* query : {&byIndex, &byScan}) {
            if (!*query) {
                continue;
            }
            Engine::Result<bool> row = (*query)->Bind(1, key).Step();
            Value value;
            const bool read = row && *row && ReadValue(**query, 0, value);
            (*query)->Reset();
            if (read) {
                salvaged.emplace(key, std::move(value));
                break;
            }
        }
    }
    return salvaged;
}

/// Room that saves take without asking the file system for more: the write-ahead log's blocks, and
/// free pages inside the database file. Progress must still be saved when the rest of the disk has
/// filled up (the log file, the analytics store); so the log file and its index (-shm) are kept
/// when the store closes (SQLite then empties the log rather than deleting it), the log's blocks
/// are reserved again once it is empty, and both reserves are made while the store opens.
constexpr std::int64_t kReservedFreePages = 16;

void ReserveSpace(Sqlite::Database& db, Log& log, const std::string& path) {
    if (path.empty()) {
        return;
    }
    Engine::Result<std::string> free = db.QueryText("PRAGMA freelist_count");
    Engine::Result<std::string> pageSize = db.QueryText("PRAGMA page_size");
    Result<void> reserved =
        free && pageSize ? Result<void>() : Error{free ? pageSize.ErrorMessage() : free.ErrorMessage()};
    const std::int64_t missing = reserved ? kReservedFreePages - std::stoll("0" + *free) : 0;
    if (reserved && missing > 0) {
        // A table of that many pages, dropped in the same transaction: its pages stay in the file
        // as free pages (the store never vacuums), for the table's growth to take.
        const std::string fill = "BEGIN IMMEDIATE; CREATE TABLE reserve(space BLOB); INSERT INTO reserve "
                                 "VALUES(zeroblob(" +
                                 std::to_string(missing * std::stoll("0" + *pageSize)) +
                                 ")); DROP TABLE reserve; COMMIT";
        reserved = db.Execute(fill.c_str());
        if (!reserved && db.InTransaction()) {
            (void)db.Execute("ROLLBACK");
        }
        if (reserved) {
            reserved = db.Execute("PRAGMA wal_checkpoint(PASSIVE)"); // the free pages into the file now
        }
    }
    if (reserved) {
        reserved = Sqlite::ReserveLogSpace(path + "-wal", kReservedLogBytes);
    }
    if (!reserved) {
        log.Warning("SettingsStore: cannot reserve the space that saves need in " + path + " (" +
                    reserved.ErrorMessage() + "); on a full disk a save may fail");
    }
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
    // Counted before SQLite reads the log: its next write reuses the frames it could not read.
    contents.lostLogCommits = Sqlite::CountCommitsBehindDamage(path + "-wal");
    // Until the file has passed every check, closing must leave its write-ahead log in place (SQLite
    // deletes it when the last connection closes): a file that fails is kept whole, log included.
    auto opened = Sqlite::Database::Open(
        path, Sqlite::Database::Mode::ReadWrite,
        Sqlite::Database::Options{.busyTimeoutMs = options.busyTimeoutMs, .keepLogOnClose = true});
    if (auto* failure = std::get_if<Sqlite::Database::OpenFailure>(&opened)) {
        return OpenFailure{failure->message, failure->damaged};
    }
    connection.db.emplace(std::move(std::get<Sqlite::Database>(opened)));
    Sqlite::Database& db = *connection.db;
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
        if (Engine::Result<void> created = db.Execute(kCreateTable); !created) {
            return OpenFailure{created.ErrorMessage(), false};
        }
    }
    if (auto failure = Load(db, contents, log, path)) {
        return failure;
    }
    if (Engine::Result<void> prepared = connection.transaction.Prepare(db); !prepared) {
        return OpenFailure{prepared.ErrorMessage(), false};
    }
    const Sqlite::Database::Prepared statements[] = {
        {&connection.upsert, kUpsert},
        {&connection.remove, "DELETE FROM entries WHERE key = ?1"},
        {&connection.removeAll, "DELETE FROM entries"},
    };
    if (Engine::Result<void> prepared = db.PrepareAll(statements); !prepared) {
        return OpenFailure{prepared.ErrorMessage(), false};
    }
    ReserveSpace(db, log, path);
    // The log is copied into the database file as soon as it holds 8 pages (SQLite's default is
    // 1,000), within the save that reached them; once copied, the next save writes the log from its
    // start again, so the log keeps the size of a few saves and reuses its disk blocks, which a
    // nearly full disk may not have to give. Copying every few saves costs far less than after each
    // one (a checkpoint syncs the database file), and one that cannot run (a reader holds an old
    // snapshot, the disk is full) loses nothing: the commits stay in the log.
    db.AutoCheckpoint(8);
    return std::nullopt;
}

/// Opens the file for reading only: nothing is written, and no file is left beside it (see
/// Sqlite::Database::Open); `missedLog` says that the newest commits in the log could not be read.
std::optional<OpenFailure> OpenReadOnlyConnection(const std::string& path,
                                                  const SettingsStore::Options& options, Log& log,
                                                  Connection& connection, Contents& contents,
                                                  bool& missedLog) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        return OpenFailure{ec ? ec.message() : std::string("there is no database file"), false};
    }
    auto opened = Sqlite::Database::Open(path, Sqlite::Database::Mode::ReadOnly,
                                         Sqlite::Database::Options{.busyTimeoutMs = options.busyTimeoutMs});
    if (auto* failure = std::get_if<Sqlite::Database::OpenFailure>(&opened)) {
        return OpenFailure{failure->message, failure->damaged};
    }
    connection.db.emplace(std::move(std::get<Sqlite::Database>(opened)));
    Sqlite::Database& db = *connection.db;
    missedLog = db.MissedLog();
    bool needsTable = false;
    std::optional<OpenFailure> failure = CheckSchema(db, needsTable);
    if (!failure) {
        failure = CheckIntegrity(db);
    }
    if (!failure && !needsTable) {
        failure = Load(db, contents, log, path);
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
    /// Started without writing because of the environment: saves try to open the file again.
    bool retryOpen = false;
    std::chrono::milliseconds reopenBackoff{250};
    std::chrono::steady_clock::time_point nextReopen{};
    /// After a save that waited in vain for the file's lock: the pause before the next try.
    std::chrono::milliseconds lockedPause{0};
    std::chrono::steady_clock::time_point nextLockedTry{};
    /// Why the store's file cannot be read at all (empty when it was read or made).
    std::string unreadable;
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
        if (!failure && connection->db->IsReadOnly()) {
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
            StartWithoutWriting(*failure);
            return;
        }
        // A failed read can look like damage: only what a clean second read still finds damaged is
        // replaced.
        if (std::optional<OpenFailure> again = TryOpen(); !again) {
            return;
        } else if (again->unusableFile) {
            ReplaceDamaged(*again);
        } else {
            StartWithoutWriting(*again);
        }
    }

    /// The file cannot be opened for writing (a read-only folder, a full disk, an I/O error): the
    /// stored progress is played from when it can be read, and the open is tried again by later
    /// saves. A store that exists but cannot be read at all is refused (see Unreadable()).
    void StartWithoutWriting(const OpenFailure& failure) {
        retryOpen = true;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(path, ec);
        const bool exists = fs::exists(status) || (ec && ec != std::errc::no_such_file_or_directory &&
                                                   ec != std::errc::not_a_directory);
        Connection opened;
        Contents contents;
        bool missedLog = false;
        std::optional<OpenFailure> unread =
            OpenReadOnlyConnection(path, options, *log, opened, contents, missedLog);
        if (!unread) {
            connection = std::move(opened);
            entries = std::move(contents.entries);
            skippedRows = contents.skippedRows;
            readOnly = true;
            log->Warning("SettingsStore: cannot write " + path + " (" + failure.reason +
                         "); playing from the stored data, but nothing of this run will be saved unless the "
                         "file can be opened for writing later" +
                         (missedLog ? " (and the newest commits in its write-ahead log are not seen)" : ""));
            return;
        }
        if (exists || unread->unusableFile) {
            unreadable = failure.reason + "; reading it fails too: " + unread->reason;
            log->Error("SettingsStore: cannot read " + path + " (" + unreadable + ")");
            return;
        }
        log->Error("SettingsStore: cannot create " + path + " (" + failure.reason +
                   "); running in memory until the file can be made");
    }

    /// The file is not a readable settings database: it is moved aside (kept) and a fresh store takes
    /// its place, holding every entry that could still be read from the old one.
    void ReplaceDamaged(const OpenFailure& failure) {
        std::map<std::string, Value, std::less<>> salvaged = Salvage(path);
        const Result<std::string> moved = Sqlite::MoveAside(path);
        if (!moved) {
            unreadable = failure.reason + "; it could not be moved aside: " + moved.ErrorMessage();
            log->Error("SettingsStore: " + path + " is not a readable settings database (" + unreadable +
                       ")");
            return;
        }
        const std::string& aside = *moved;
        if (std::optional<OpenFailure> again = TryOpen()) {
            unreadable = failure.reason + "; moved it aside to " + aside +
                         ", but a fresh store cannot be made there: " + again->reason;
            log->Error("SettingsStore: " + path + " is not a readable settings database (" + unreadable +
                       ")");
            return;
        }
        for (auto& [key, value] : salvaged) {
            Set(key, std::move(value));
        }
        const std::size_t kept = salvaged.size();
        if (kept > 0) {
            (void)Save(false);
        }
        log->Error(
            "SettingsStore: " + path + " is not a readable settings database (" + failure.reason +
            "); moved it aside to " + aside + " and started a fresh store" +
            (kept > 0 ? " with the " + std::to_string(kept) + " entries that could still be read" : ""));
    }

    /// After the store started without writing: opens the file for writing again, at most once per
    /// back-off interval (any time when `now`), and on success marks every entry for the next save.
    bool ReopenForWriting(bool now) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point time = Clock::now();
        if (!now && time < nextReopen) {
            return false;
        }
        reopenBackoff = std::min(reopenBackoff * 2, std::chrono::milliseconds(30000));
        nextReopen = time + reopenBackoff;
        Connection opened;
        Contents contents;
        if (OpenConnection(path, options, *log, opened, contents) || opened.db->IsReadOnly()) {
            return false;
        }
        connection = std::move(opened);
        // What this run set wins over the file; what it deleted is deleted there too.
        for (const auto& [key, value] : contents.entries) {
            if (entries.find(key) == entries.end()) {
                dirty.insert(key);
            }
        }
        for (const auto& [key, value] : entries) {
            dirty.insert(key);
        }
        readOnly = false;
        retryOpen = false;
        log->Info("SettingsStore: " + path + " can be written again; saving resumes");
        return true;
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
        if (contents.lostLogCommits > 0) {
            log->Error("SettingsStore: the write-ahead log of " + path + " is damaged: the last " +
                       std::to_string(contents.lostLogCommits) +
                       (contents.lostLogCommits == 1 ? " save in it cannot be read and is"
                                                     : " saves in it cannot be read and are") +
                       " lost; the store goes on from the last save before the damage");
        }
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
    Result<void> WriteKey(const std::string& key) {
        auto it = entries.find(key);
        if (it == entries.end()) {
            return connection->remove.Bind(1, key).Run();
        }
        Sqlite::Statement& upsert = connection->upsert;
        const Value& value = it->second;
        upsert.Bind(1, key).Bind(2, static_cast<int>(value.index()));
        if (const int* i = std::get_if<int>(&value)) {
            upsert.Bind(3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            upsert.Bind(3, static_cast<double>(*f));
        } else {
            upsert.Bind(3, std::get<std::string>(value));
        }
        return upsert.Run();
    }

    /// The whole save transaction; the first failure, after the transaction is rolled back.
    /// `waitedForLock` tells a failure that came from waiting for another connection's lock.
    Result<void> WriteTransaction(bool& waitedForLock) {
        Sqlite::WriteTransaction& transaction = connection->transaction;
        Result<void> result = transaction.Begin();
        waitedForLock = !result && transaction.WaitedForLock();
        if (result && clearAll) {
            result = connection->removeAll.Run();
        }
        for (auto key = dirty.begin(); result && key != dirty.end(); ++key) {
            result = WriteKey(*key);
        }
        if (result) {
            result = transaction.Commit();
            waitedForLock = !result && transaction.WaitedForLock();
        }
        if (!result) {
            transaction.RollBack();
        }
        return result;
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
        if (retryOpen && !ReopenForWriting(closing)) {
            // Said once when the store opened; the changes stay readable in memory and pending.
            ++failedSaves;
            return Error{"SettingsStore: " + path + " cannot be written; nothing is saved"};
        }
        if (readOnly) {
            return Error{"SettingsStore: " + path + " is open for reading only; nothing is saved"};
        }
        if (!connection) {
            dirty.clear();
            clearAll = false;
            return {};
        }
        using Clock = std::chrono::steady_clock;
        if (!closing && Clock::now() < nextLockedTry) {
            // Each try waits up to the busy timeout on the main thread: while the file stays locked
            // (another program, or a lock call that keeps failing), saves wait their turn instead.
            ++failedSaves;
            return Error{"SettingsStore: " + path +
                         " is still locked; the changes stay pending for the next try"};
        }
        bool waitedForLock = false;
        if (Result<void> written = WriteTransaction(waitedForLock); !written) {
            std::string retry;
            if (waitedForLock && !closing) {
                lockedPause =
                    std::min(std::max(lockedPause * 2, std::chrono::milliseconds(options.busyTimeoutMs)),
                             std::chrono::milliseconds(30000));
                nextLockedTry = Clock::now() + lockedPause;
                retry = " (the file stayed locked for " + std::to_string(options.busyTimeoutMs) +
                        " ms; saving is tried again in " + std::to_string(lockedPause.count()) + " ms)";
            }
            const std::string message =
                "SettingsStore: could not save " + std::to_string(dirty.size()) +
                (clearAll ? " changes and a full deletion" : " changes") + " to " + path + ": " +
                written.ErrorMessage() + retry +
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
        lockedPause = std::chrono::milliseconds(0);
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
        const bool wrote = connection && !readOnly && !path.empty();
        connection.reset();
        closed = true;
        std::error_code ec;
        if (wrote && fs::is_regular_file(path + "-wal", ec) && fs::file_size(path + "-wal", ec) == 0 && !ec) {
            // The last connection emptied the log; its blocks stay reserved for the next run.
            (void)Sqlite::ReserveLogSpace(path + "-wal", kReservedLogBytes);
        }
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

const std::string& SettingsStore::Unreadable() const {
    return impl->unreadable;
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
