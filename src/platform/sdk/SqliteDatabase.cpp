/*
 * Opens SQLite files, checks and migrates them as local stores, and moves unusable ones out of the
 * way. OpenStore drives the rest: it calls Open, then ContentProblem, then Migrate, and on bad
 * content MoveDatabaseAside before one more try. IsSqliteContentFailure makes the choice between
 * replacing a file and leaving it alone, so its result decides what happens to user data. A
 * connection and its statements are owned by move-only objects. UseDurableJournal is a separate
 * call for the caller to make after OpenStore.
 */
#include "platform/sdk/SqliteDatabase.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Sdk {

// Extended result codes keep the primary code in their low eight bits, so the mask lets both kinds
// compare. For example, SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff is 11, SQLITE_CORRUPT.
bool IsSqliteContentFailure(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

std::string DescribeSqliteCode(sqlite3* db, int code) {
    std::string text = sqlite3_errstr(code);
    const char* detail = db != nullptr ? sqlite3_errmsg(db) : nullptr;
    // For many errors the connection's message is just the generic text again; comparing them
    // avoids "x: x".
    if (detail != nullptr && text != detail) {
        text += ": ";
        text += detail;
    }
    return text;
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : statement(std::exchange(other.statement, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    // Without this test a self-assignment would finalize the statement it is about to keep.
    if (this != &other) {
        sqlite3_finalize(statement);
        statement = std::exchange(other.statement, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() {
    // Finalizing null does nothing, so empty and moved-from objects need no test.
    sqlite3_finalize(statement);
}

namespace {

/// `path` as an SQLite file URI with `query`; the characters a URI gives meaning to are escaped.
std::string ReadOnlyUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (const char c : path) {
        // A raw '?' or '#' would end the path early, and a raw '%' would start an escape: "a#b.db"
        // becomes "file:a%23b.db" before the query is added.
        if (c == '%' || c == '?' || c == '#') {
            uri += fmt::format("%{:02X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
            uri += c;
        }
    }
    return uri + query;
}

} // namespace

std::variant<SqliteDatabase, SqliteDatabase::OpenFailure> SqliteDatabase::Open(const std::string& path,
                                                                               Mode mode, int busyTimeoutMs) {
    namespace fs = std::filesystem;
    const std::string shown = path.empty() ? std::string("(in memory)") : path;
    // NOMUTEX drops SQLite's own lock on the connection, which is why one connection must not be
    // used from two threads at once.
    int flags = SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::ReadOnly) {
        std::error_code ec;
        // An error while looking also gives false, so a path that cannot be examined is reported
        // as having no file.
        if (path.empty() || !fs::is_regular_file(path, ec)) {
            return OpenFailure{"no database file at " + shown, false};
        }
        flags |= SQLITE_OPEN_READONLY;
    } else {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (!path.empty()) {
            const fs::path folder = fs::path(path).parent_path();
            std::error_code ec;
            // A bare file name has no parent folder; ec then stays clear and the open goes ahead
            // in the working directory.
            if (!folder.empty()) {
                fs::create_directories(folder, ec);
            }
            if (ec) {
                return OpenFailure{"cannot create the folder of " + shown + ": " + ec.message(), false};
            }
        }
    }

    // Reading must leave no file beside the store: without a write-ahead log the file is opened as
    // immutable (SQLite then makes no -wal or -shm file); with one it is read through the log so that
    // its newest commits are seen, or as immutable where the -shm file cannot be made (a read-only
    // folder).
    std::vector<std::string> names;
    if (mode == Mode::ReadOnly) {
        flags |= SQLITE_OPEN_URI;
        std::error_code ec;
        if (fs::exists(path + "-wal", ec)) {
            names.push_back(ReadOnlyUri(path, "?mode=ro"));
        }
        names.push_back(ReadOnlyUri(path, "?mode=ro&immutable=1"));
    } else {
        names.push_back(path.empty() ? ":memory:" : path);
    }
    // Holds the latest failure while a further name may still be tried.
    std::optional<OpenFailure> failure;
    for (const std::string& name : names) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
        // Takes ownership before rc is checked, because SQLite normally hands out a handle even
        // when opening fails, and that handle must be closed too. It also keeps raw alive for the
        // error text below.
        SqliteDatabase database(raw, path);
        if (rc != SQLITE_OK) {
            failure = OpenFailure{"cannot open " + shown + ": " + DescribeSqliteCode(raw, rc),
                                  IsSqliteContentFailure(rc)};
            continue;
        }
        // Set before the first read, so that a file locked by another connection is waited for
        // instead of failing at once.
        sqlite3_busy_timeout(raw, busyTimeoutMs);
        sqlite3_extended_result_codes(raw, 1);

        // The first read of the header tells whether the file is a database at all.
        const int check = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        if (check != SQLITE_OK) {
            failure = OpenFailure{"cannot read " + shown + ": " + DescribeSqliteCode(raw, check),
                                  IsSqliteContentFailure(check)};
            // Bad content ends the search. Other failures, such as a -shm file that cannot be
            // made, go on to the immutable name if one is left.
            if (failure->contentFailure) {
                return *failure;
            }
            continue;
        }
        return database;
    }
    // There is at least one name, and each pass that does not return sets failure, so it holds a
    // value here.
    return *failure;
}

namespace {

/// Why the content of an opened store cannot be used, or nothing. Reads only.
std::optional<std::string> ContentProblem(sqlite3* db) {
    std::string problems;
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    // Steps through the report rows; a failed prepare skips the loop and keeps its code in rc for
    // the test below.
    while (rc == SQLITE_OK && (rc = sqlite3_step(check)) == SQLITE_ROW) {
        const auto* line = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        // A healthy file yields the single row "ok"; otherwise the rows describe problems, which
        // are joined with "; ".
        if (line != nullptr && std::string_view(line) != "ok") {
            problems += (problems.empty() ? "" : "; ") + std::string(line);
        }
        // Turns SQLITE_ROW back into SQLITE_OK so that the loop condition lets the next step run.
        rc = SQLITE_OK;
    }
    sqlite3_finalize(check);
    // A lock or I/O error says nothing about the content, so it must not get the file moved aside.
    if (rc != SQLITE_DONE && IsSqliteContentFailure(rc)) {
        return "damaged database: " + DescribeSqliteCode(db, rc);
    }
    if (!problems.empty()) {
        return "damaged database: " + problems;
    }
    // Tables without a schema version are another program's (ours always sets one).
    sqlite3_stmt* probe = nullptr;
    // Stays -1 when the query fails, which the test for version 0 below does not match.
    int version = -1;
    int tables = 0;
    if (sqlite3_prepare_v2(
            db, "SELECT (SELECT user_version FROM pragma_user_version), count(*) FROM sqlite_schema", -1,
            &probe, nullptr) == SQLITE_OK &&
        sqlite3_step(probe) == SQLITE_ROW) {
        version = sqlite3_column_int(probe, 0);
        tables = sqlite3_column_int(probe, 1);
    }
    sqlite3_finalize(probe);
    // A new, empty file also has version 0, but no schema entries, and passes. Version 0 with
    // three entries is refused; the count includes indexes and views as well as tables.
    if (version == 0 && tables > 0) {
        return std::string("not a store of this program: it holds tables but no schema version");
    }
    return std::nullopt;
}

} // namespace

std::variant<SqliteDatabase, SqliteDatabase::OpenFailure>
SqliteDatabase::OpenStore(const std::string& path, std::span<const char* const> migrations,
                          std::string& movedAside) {
    movedAside.clear();
    // Runs at most twice: the first pass may move a bad file away, the second works on the fresh
    // one and gives up if that is unusable too.
    for (int attempt = 0;; ++attempt) {
        auto opened = Open(path, Mode::ReadWrite);
        std::optional<std::string> problem;
        if (auto* failure = std::get_if<OpenFailure>(&opened)) {
            // Environment failures are returned before anything is renamed, since the file itself
            // may be fine. An in-memory database has no file to move.
            if (!failure->contentFailure || path.empty()) {
                return opened;
            }
            problem = failure->message;
        } else {
            SqliteDatabase& db = std::get<SqliteDatabase>(opened);
            problem = ContentProblem(db.Handle());
            if (!problem) {
                Engine::Result<int> version = db.UserVersion();
                // Migrate refuses newer stores as well, but testing here lets the failure carry
                // newerProgram, and no write transaction is begun. If the version cannot be read,
                // Migrate reads it again and reports the error.
                if (version && *version > static_cast<int>(migrations.size())) {
                    return OpenFailure{
                        fmt::format("{} was written by a newer program (schema version {}; this "
                                    "program knows up to {}); it is left unchanged",
                                    path, *version, migrations.size()),
                        false, true};
                }
                if (Engine::Result<void> migrated = db.Migrate(migrations); !migrated) {
                    return OpenFailure{migrated.ErrorMessage(), false};
                }
                return opened;
            }
        }
        if (attempt > 0) {
            return OpenFailure{path + " is still unusable after it was replaced: " + *problem, true};
        }
        opened = OpenFailure{}; // close the file before it is renamed
        Engine::Result<std::string> aside = MoveDatabaseAside(path);
        if (!aside) {
            return OpenFailure{path + " cannot be used (" + *problem + ") and could not be moved aside (" +
                                   aside.ErrorMessage() + ")",
                               true};
        }
        // The old name is free now, so the next pass creates an empty database there. The sentence
        // stays set even if that pass fails, so the caller still learns where the file went.
        movedAside = path + " could not be used (" + *problem + "); moved it aside to " + *aside +
                     " and started a fresh store";
    }
}

namespace {

// Gives text such as "20240502T101112Z", with no colons or other separators; its 16 characters and
// the terminator fit the buffer.
std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// Looks at the journal names as well, because a rename silently replaces an existing target and
// could destroy part of an earlier moved file.
bool AnyExists(const std::string& base) {
    std::error_code ec;
    if (std::filesystem::exists(base, ec)) {
        return true;
    }
    for (const char* suffix : kCompanionSuffixes) {
        if (std::filesystem::exists(base + suffix, ec)) {
            return true;
        }
    }
    return false;
}

} // namespace

Engine::Result<std::string> MoveDatabaseAside(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string base = path + ".corrupt-" + UtcStamp();
    std::string aside = base;
    // If the plain name is taken, "-2" is tried, then "-3", until neither the database name nor a
    // journal name is in use.
    for (int n = 2; AnyExists(aside); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    std::error_code ec;
    // The database file goes first: if this rename fails, the journals have not been touched and
    // still match it.
    fs::rename(path, aside, ec);
    if (ec) {
        return Engine::Error{"renaming " + path + ": " + ec.message()};
    }
    // The journals go too: a fresh database must never meet the old one's write-ahead log.
    for (const char* suffix : kCompanionSuffixes) {
        const std::string companion = path + suffix;
        if (fs::exists(companion, ec)) {
            // Keeping the suffix after the new base name lets SQLite find the log again when the
            // moved file is opened for inspection.
            fs::rename(companion, aside + suffix, ec);
            if (ec) {
                return Engine::Error{"renaming " + companion + ": " + ec.message()};
            }
        }
    }
    // The renames survive a power loss only once the folder is synced.
    const fs::path folder = fs::path(path).parent_path();
    // Syncing is best effort: the files have already moved, so a folder that cannot be opened does
    // not turn the result into an error.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return aside;
}

// Leaves the source without a connection, so its destructor closes null, which SQLite ignores.
SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : db(std::exchange(other.db, nullptr))
    , path(std::move(other.path)) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
    if (this != &other) {
        // The old connection is closed before the new one is taken over, or its handle would be
        // lost.
        sqlite3_close(db);
        db = std::exchange(other.db, nullptr);
        path = std::move(other.path);
    }
    return *this;
}

SqliteDatabase::~SqliteDatabase() {
    // Statements prepared on this connection must be destroyed first: sqlite3_close refuses to
    // close while one is still open.
    sqlite3_close(db);
}

Engine::Result<void> SqliteDatabase::Execute(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text =
            std::string(sqlite3_errstr(rc)) + (message != nullptr ? std::string(": ") + message : "");
        // SQLite allocated the message, so its own function must free it; null is accepted.
        sqlite3_free(message);
        // Only the first 60 characters of the SQL are quoted, which keeps a long migration script
        // out of the error text.
        return Engine::Error{"\"" + std::string(sql).substr(0, 60) + "\" failed on " +
                             (path.empty() ? std::string("(in memory)") : path) + ": " + text};
    }
    return {};
}

Engine::Result<SqliteStatement> SqliteDatabase::Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    // PERSISTENT tells SQLite that the statement will be kept for long and used often. Only the
    // first statement in the text is compiled.
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        return Engine::Error{"cannot prepare \"" + std::string(sql).substr(0, 60) + "\" on " +
                             (path.empty() ? std::string("(in memory)") : path) + ": " + Describe(rc)};
    }
    return SqliteStatement(statement);
}

Engine::Result<int> SqliteDatabase::UserVersion() {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
    // Finalizes the statement on both the success and the error return.
    SqliteStatement owner(statement);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            return sqlite3_column_int(statement, 0);
        }
    }
    return Engine::Error{"cannot read the schema version of " + path + ": " + Describe(rc)};
}

Engine::Result<void> SqliteDatabase::Migrate(std::span<const char* const> migrations) {
    const int known = static_cast<int>(migrations.size());
    // IMMEDIATE takes the write lock before the version is read, so two processes cannot both see
    // the old version and run the same migration twice.
    if (Engine::Result<void> begun = Execute("BEGIN IMMEDIATE"); !begun) {
        return begun;
    }
    // Undoes the transaction but returns the first failure, ignoring the outcome of the rollback.
    const auto fail = [this](Engine::Result<void> failure) {
        (void)Execute("ROLLBACK");
        return failure;
    };
    Engine::Result<int> version = UserVersion();
    if (!version) {
        return fail(Engine::Error{version.ErrorMessage()});
    }
    if (*version > known) {
        return fail(Engine::Error{fmt::format("{} was written by a newer program (schema version {}; this "
                                              "program knows up to {}); it is left unchanged",
                                              path.empty() ? "(in memory)" : path, *version, known)});
    }
    if (*version == known) {
        return Execute("COMMIT");
    }
    // A store at version 1 with three migrations runs entries 1 and 2 and is then marked 3. A
    // migration must not contain BEGIN or COMMIT, because it already runs inside this transaction.
    for (int step = *version; step < known; ++step) {
        if (Engine::Result<void> migrated = Execute(migrations[static_cast<std::size_t>(step)]); !migrated) {
            return fail(migrated);
        }
    }
    // The pragma takes no bound parameters; the number is ours, not data.
    const std::string setVersion = fmt::format("PRAGMA user_version = {}", known);
    if (Engine::Result<void> set = Execute(setVersion.c_str()); !set) {
        return fail(set);
    }
    // A commit that fails, for example on a lock, can leave the transaction open, so it is rolled
    // back too.
    if (Engine::Result<void> committed = Execute("COMMIT"); !committed) {
        return fail(committed);
    }
    return {};
}

Engine::Result<void> SqliteDatabase::UseDurableJournal() {
    if (path.empty()) {
        return {};
    }
    // SQLite cannot switch to WAL inside a transaction, so none may be open here. WAL mode is
    // stored in the file, but synchronous belongs to the connection and has to be set on each one.
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        if (Engine::Result<void> set = Execute(pragma); !set) {
            return set;
        }
    }
    return {};
}

std::string SqliteDatabase::Describe(int code) const {
    return DescribeSqliteCode(db, code);
}

std::int64_t UnixMicrosecondsNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string FormatUtcTime(std::int64_t unixMicroseconds) {
    std::int64_t seconds = unixMicroseconds / 1000000;
    std::int64_t micros = unixMicroseconds % 1000000;
    // Division rounds toward zero, so times before 1970 need a borrow: -1 gives second 0 and
    // micros -1, which become second -1 and 999999, printed as 1969-12-31T23:59:59.999Z.
    if (micros < 0) {
        micros += 1000000;
        seconds -= 1;
    }
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // A time that gmtime_r cannot express is shown as its raw number, such as "@123us".
    if (gmtime_r(&whole, &parts) == nullptr) {
        return fmt::format("@{}us", unixMicroseconds);
    }
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", parts.tm_year + 1900, parts.tm_mon + 1,
                       parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, micros / 1000);
}

} // namespace Sdk
