/*
 * Opens SQLite files, judges whether their content is usable, and brings a store's schema forward.
 * Open tries a list of names and returns the first connection that can read the schema; OpenStore
 * adds content checks, replacement of a bad file and migration, while OpenReadOnlyStore only
 * compares versions. Damage is kept apart from other failures throughout, because only damaged or
 * foreign content leads OpenStore to rename a file. A Database owns its handle and, after some
 * read-only opens, a temporary folder that CloseNow deletes.
 */
#include "platform/sqlite/Database.h"

#include "platform/sqlite/MoveAside.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Sqlite {

namespace {

namespace fs = std::filesystem;

/// `path` as an SQLite file URI with `query`; the characters a URI gives meaning to are escaped.
std::string FileUri(const std::string& path, const char* query) {
    // With the query "?mode=ro", a#1.db becomes file:a%231.db?mode=ro. Left as it is, the # would
    // end the file name.
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            uri += fmt::format("%{:02X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
            uri += c;
        }
    }
    return uri + query;
}

// False for a missing file as well as an empty one. file_size reports a failure as the largest
// value, which passes the > 0 test, so ec is looked at last.
bool NonEmptyFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

/// Copies `path` and its write-ahead log into a fresh private folder; the folder, or empty when no
/// copy could be made (it is then removed again).
std::string CopyToPrivateFolder(const std::string& path) {
    std::error_code ec;
    // mkdtemp writes the chosen characters over the X's in place, so pattern holds the folder's
    // real name afterwards.
    std::string pattern = (fs::temp_directory_path(ec) / "mosquito-read-XXXXXX").string();
    if (ec || ::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    // The copy keeps its file name, because SQLite looks for the log under the database's own name
    // plus -wal.
    const fs::path copy = fs::path(pattern) / fs::path(path).filename();
    // The log first: a commit that lands between the two copies is then in the file's copy or not
    // at all, never half in the log.
    fs::copy_file(path + "-wal", copy.string() + "-wal", ec);
    if (!ec) {
        fs::copy_file(path, copy, ec);
    }
    if (ec) {
        fs::remove_all(pattern, ec);
        return {};
    }
    return pattern;
}

} // namespace

// A read-only open of a file with a non-empty log prefers a private copy, where SQLite can read
// the log and make its side files without touching the original's folder; the file itself is the
// second choice. A read-write open has a single name to try.
std::variant<Database, Database::OpenFailure> Database::Open(const std::string& path, Mode mode,
                                                             Options options) {
    const std::string shown = path.empty() ? std::string("(in memory)") : path;
    // The connection gets no mutex, so callers must keep it to one thread at a time. The URI flag
    // makes SQLite honour the ?mode part of the names.
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    std::vector<std::string> names;
    std::string snapshot;
    if (mode == Mode::ReadOnly) {
        std::error_code ec;
        if (path.empty() || !fs::is_regular_file(path, ec)) {
            return OpenFailure{"no database file at " + shown, false};
        }
        flags |= SQLITE_OPEN_READONLY;
        if (NonEmptyFile(path + "-wal")) {
            snapshot = CopyToPrivateFolder(path);
            if (!snapshot.empty()) {
                names.push_back(
                    FileUri((fs::path(snapshot) / fs::path(path).filename()).string(), "?mode=ro"));
            }
        }
        // immutable=1 makes SQLite read the file without locks and without its log, so commits
        // that are still in the log are not seen; missedLog records that below.
        names.push_back(FileUri(path, "?mode=ro&immutable=1"));
    } else {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (!path.empty()) {
            const fs::path folder = fs::path(path).parent_path();
            std::error_code ec;
            // A bare file name such as store.db has no folder part, so there is nothing to create.
            if (!folder.empty()) {
                fs::create_directories(folder, ec);
            }
            if (ec) {
                return OpenFailure{"cannot create the folder of " + shown + ": " + ec.message(), false};
            }
        }
        names.push_back(path.empty() ? std::string(":memory:") : FileUri(path, ""));
    }

    std::optional<OpenFailure> failure;
    for (const std::string& name : names) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
        // Wrapped before rc is looked at: sqlite3_open_v2 usually hands out a handle even when it
        // fails, and the destructor then closes it, and deletes the snapshot folder if one was
        // set, when this pass is left.
        Database database(raw, path);
        const bool fromSnapshot = !snapshot.empty() && &name == &names.front();
        if (fromSnapshot) {
            database.snapshotFolder = snapshot;
        }
        if (rc != SQLITE_OK) {
            failure = OpenFailure{"cannot open " + shown + ": " + Sqlite::Describe(raw, rc), IsDamage(rc)};
            continue;
        }
        if (options.keepLogOnClose) {
            database.KeepLogOnClose(true);
        }
        // Set before the first read, so that the read waits for another connection's lock up to
        // the timeout instead of failing at once.
        sqlite3_busy_timeout(raw, options.busyTimeoutMs);
        sqlite3_extended_result_codes(raw, 1);
        // The first read of the header tells whether the file is a database at all.
        const int check = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        if (check != SQLITE_OK) {
            failure =
                OpenFailure{"cannot read " + shown + ": " + Sqlite::Describe(raw, check), IsDamage(check)};
            // Damage ends the search. Another kind of failure goes on to the next name, if there
            // is one, and the last failure is the one returned.
            if (failure->damaged) {
                return *failure;
            }
            continue;
        }
        database.missedLog = mode == Mode::ReadOnly && !fromSnapshot && NonEmptyFile(path + "-wal");
        return database;
    }
    if (!snapshot.empty()) {
        std::error_code ec;
        fs::remove_all(snapshot, ec);
    }
    // There is at least one name, and a pass that does not return sets failure, so it holds a
    // value here.
    return *failure;
}

// Runs attempt up to three times: once, again after any trouble, and once more on the fresh file
// after a move. The second finding decides: text in problem means the file is renamed, while an
// OpenFailure without such text is returned and the file stays where it is. The journal mode is
// not set here; that is left to the caller.
std::variant<Database, Database::OpenFailure> Database::OpenStore(const std::string& path,
                                                                  std::span<const char* const> migrations,
                                                                  std::string& movedAside) {
    movedAside.clear();
    // Why the file cannot be used, or nothing; the opened store through `out`.
    const auto attempt = [&](std::variant<Database, OpenFailure>& out) -> std::optional<std::string> {
        out = Open(path, Mode::ReadWrite, Options{.keepLogOnClose = true});
        if (auto* failure = std::get_if<OpenFailure>(&out)) {
            // An in-memory database has no file to move, so its damage stays an ordinary failure
            // in out.
            return failure->damaged && !path.empty() ? std::optional<std::string>(failure->message)
                                                     : std::nullopt;
        }
        Database& db = std::get<Database>(out);
        Engine::Result<std::string> problem = db.ContentProblem(Check::Quick);
        // ForeignTables has to query the schema, so it runs only when the quick check found
        // nothing wrong.
        if (problem && problem->empty()) {
            problem = db.ForeignTables();
        }
        // A check that could not be carried out proves nothing about the content, so it must not
        // lead to a move. Assigning the failure to out also closes the database, and db must not
        // be used after that.
        if (!problem) {
            out = OpenFailure{problem.ErrorMessage(), false};
            return std::nullopt;
        }
        return problem->empty() ? std::nullopt : std::optional<std::string>(*problem);
    };

    std::variant<Database, OpenFailure> opened = OpenFailure{};
    std::optional<std::string> problem = attempt(opened);
    if (problem || std::holds_alternative<OpenFailure>(opened)) {
        // One failed read can look like damage, or like a file that cannot be used: the check is
        // read once more, and only what a clean second read still finds damaged is moved aside.
        opened = OpenFailure{};
        problem = attempt(opened);
    }
    if (problem) {
        opened = OpenFailure{}; // closed before the file is renamed
        Engine::Result<std::string> aside = MoveAside(path);
        if (!aside) {
            return OpenFailure{path + " cannot be used (" + *problem + ") and could not be moved aside (" +
                                   aside.ErrorMessage() + ")",
                               true};
        }
        movedAside = path + " could not be used (" + *problem + "); moved it aside to " + *aside +
                     " and started a fresh store";
        // The replacement goes through the same checks; an environment failure gives no text and
        // is returned just below.
        if (std::optional<std::string> again = attempt(opened)) {
            return OpenFailure{path + " is still unusable after it was replaced: " + *again, true};
        }
    }
    if (std::holds_alternative<OpenFailure>(opened)) {
        return opened;
    }
    Database& db = std::get<Database>(opened);
    db.KeepLogOnClose(false);
    // A failed read is not reported here: Migrate reads the version again inside its transaction
    // and returns the error if it fails there too.
    Engine::Result<int> version = db.UserVersion();
    if (version && *version > static_cast<int>(migrations.size())) {
        return OpenFailure{fmt::format("{} was written by a newer program (schema version {}; this "
                                       "program knows up to {}); it is left unchanged",
                                       path, *version, migrations.size()),
                           false, true};
    }
    if (Engine::Result<void> migrated = db.Migrate(migrations); !migrated) {
        return OpenFailure{migrated.ErrorMessage(), false};
    }
    return opened;
}

// Never migrates, so the caller must cope with older layouts. With knownVersion 3, a store of
// version 2 is returned, while versions 0 and 4 are refused.
Engine::Result<Database> Database::OpenReadOnlyStore(const std::string& path, int knownVersion,
                                                     const std::string& kind) {
    auto opened = Open(path, Mode::ReadOnly);
    if (auto* failure = std::get_if<OpenFailure>(&opened)) {
        return Engine::Error{failure->message};
    }
    Database db = std::move(std::get<Database>(opened));
    Engine::Result<int> version = db.UserVersion();
    if (!version) {
        return Engine::Error{version.ErrorMessage()};
    }
    // SQLite reports 0 for a file whose version was never set.
    if (*version == 0) {
        return Engine::Error{path + " is not an " + kind + " store (it has no " + kind + " tables)"};
    }
    if (*version > knownVersion) {
        return Engine::Error{fmt::format("{} was written by a newer program (schema version {}; this program "
                                         "reads up to {})",
                                         path, *version, knownVersion)};
    }
    return db;
}

// Gives a sentence when the tables are foreign, empty text when they are not, and an Error when
// the schema could not be read.
Engine::Result<std::string> Database::ForeignTables() {
    // Tables without a schema version are another program's (ours always sets one).
    Engine::Result<Statement> probe =
        Query("SELECT (SELECT user_version FROM pragma_user_version), count(*) FROM sqlite_schema");
    if (!probe) {
        return Engine::Error{probe.ErrorMessage()};
    }
    Engine::Result<bool> row = probe->Step();
    if (!row) {
        return Engine::Error{row.ErrorMessage()};
    }
    // Version 0 with three schema entries is foreign; version 0 with none is a new file that
    // Migrate will fill; version 2 passes whatever it holds.
    if (*row && probe->Int(0) == 0 && probe->Int(1) > 0) {
        return std::string("not a store of this program: it holds tables but no schema version");
    }
    return std::string();
}

// The folder must have one owner. A moved-from string may keep its text, so the name is cleared by
// hand; otherwise the old object's destructor could delete the folder while the new one is reading
// from it.
Database::Database(Database&& other) noexcept
    : db(std::exchange(other.db, nullptr))
    , path(std::move(other.path))
    , snapshotFolder(std::move(other.snapshotFolder))
    , missedLog(other.missedLog) {
    other.snapshotFolder.clear();
}

Database& Database::operator=(Database&& other) noexcept {
    // Without this test, a self-move would close the connection and end up with a null handle.
    if (this != &other) {
        CloseNow();
        db = std::exchange(other.db, nullptr);
        path = std::move(other.path);
        snapshotFolder = std::move(other.snapshotFolder);
        other.snapshotFolder.clear();
        missedLog = other.missedLog;
    }
    return *this;
}

Database::~Database() {
    CloseNow();
}

// Closing a null handle does nothing, so this also works on a moved-from object. The folder goes
// last, after the connection that reads the files in it.
void Database::CloseNow() {
    // sqlite3_close_v2 waits for statements still alive; the stores finalize theirs first.
    sqlite3_close_v2(db);
    db = nullptr;
    if (!snapshotFolder.empty()) {
        std::error_code ec;
        fs::remove_all(snapshotFolder, ec);
        snapshotFolder.clear();
    }
}

// Runs the statements in sql in order and stops at the first that fails; the effects of earlier
// ones stay unless a surrounding transaction is rolled back. Result rows are dropped.
Engine::Result<void> Database::Execute(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text =
            std::string(sqlite3_errstr(rc)) + (message != nullptr ? std::string(": ") + message : "");
        // SQLite allocated the message, so SQLite must free it; text already has its own copy.
        sqlite3_free(message);
        return Engine::Error{"\"" + std::string(sql).substr(0, 60) + "\" failed on " + ShownPath() + ": " +
                             text};
    }
    return {};
}

// Compiles only the first statement in sql and ignores what follows it. The first 60 characters go
// along with the handle into the Statement.
Engine::Result<Statement> Database::PrepareWith(const char* sql, unsigned flags) {
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, flags, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return Engine::Error{"cannot prepare \"" + std::string(sql).substr(0, 60) + "\" on " + ShownPath() +
                             ": " + Describe(rc)};
    }
    return Statement(db, statement, std::string(sql).substr(0, 60));
}

// The persistent flag tells SQLite that the statement will live long, so it avoids the
// connection's small pool of lookaside memory.
Engine::Result<Statement> Database::Prepare(const char* sql) {
    return PrepareWith(sql, SQLITE_PREPARE_PERSISTENT);
}

// Stops at the first failure: if the third of five cannot be prepared, the first two targets are
// already replaced and the last three are untouched.
Engine::Result<void> Database::PrepareAll(std::span<const Prepared> statements) {
    for (const Prepared& target : statements) {
        Engine::Result<Statement> prepared = Prepare(target.sql);
        if (!prepared) {
            return Engine::Error{prepared.ErrorMessage()};
        }
        *target.statement = std::move(*prepared);
    }
    return {};
}

// For statements used briefly and then dropped, hence no persistent flag.
Engine::Result<Statement> Database::Query(const char* sql) {
    return PrepareWith(sql, 0);
}

// Reads the first column of the first row. No row gives empty text, which the caller cannot tell
// from a row that holds empty text.
Engine::Result<std::string> Database::QueryText(const char* sql) {
    Engine::Result<Statement> query = Query(sql);
    if (!query) {
        return Engine::Error{query.ErrorMessage()};
    }
    Engine::Result<bool> row = query->Step();
    if (!row) {
        return Engine::Error{row.ErrorMessage()};
    }
    return *row ? query->Text(0) : std::string();
}

Engine::Result<int> Database::UserVersion() {
    Engine::Result<Statement> query = Query("PRAGMA user_version");
    if (!query) {
        return Engine::Error{query.ErrorMessage()};
    }
    Engine::Result<bool> row = query->Step();
    // Covers both a failed step and a missing row; only the failed step has a reason to append.
    if (!row || !*row) {
        return Engine::Error{"cannot read the schema version of " + ShownPath() +
                             (row ? std::string() : ": " + row.ErrorMessage())};
    }
    return query->Int(0);
}

// BEGIN IMMEDIATE takes the write lock before the version is read, so two programs cannot both see
// version 1 and run the same step. It fails inside an open transaction, and the migrations must
// not begin or commit one themselves.
Engine::Result<void> Database::Migrate(std::span<const char* const> migrations) {
    const int known = static_cast<int>(migrations.size());
    if (Engine::Result<void> begun = Execute("BEGIN IMMEDIATE"); !begun) {
        return begun;
    }
    // The result of the rollback is dropped, so that the caller gets the error that caused it.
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
                                              ShownPath(), *version, known)});
    }
    if (*version == known) {
        return Execute("COMMIT");
    }
    // From version 1 with three migrations, this runs entries 1 and 2, and then the version is set
    // to 3. A new file starts at 0 and runs them all.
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
    // A commit can fail, for instance while another connection holds a lock, and leave the
    // transaction open, so it is rolled back as well.
    if (Engine::Result<void> committed = Execute("COMMIT"); !committed) {
        return fail(committed);
    }
    return {};
}

// WAL mode is stored in the file, but synchronous belongs to the connection and has to be set
// again after each open. Call it outside a transaction, where SQLite allows both changes.
Engine::Result<void> Database::UseDurableJournal() {
    if (path.empty()) {
        return {};
    }
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
        if (Engine::Result<void> set = Execute(pragma); !set) {
            return set;
        }
    }
    return {};
}

// Text names the damage, empty text means none was found, and an Error means the check could not
// be finished. The full check also compares indexes with their tables, which the quick one skips
// to save time.
Engine::Result<std::string> Database::ContentProblem(Check depth) {
    Engine::Result<Statement> check =
        Query(depth == Check::Full ? "PRAGMA integrity_check" : "PRAGMA quick_check");
    if (!check) {
        // No statement exists to ask, so the code comes from the connection; in the loop below it
        // comes from the statement.
        return IsDamage(sqlite3_errcode(db))
                   ? Engine::Result<std::string>("damaged database: " + check.ErrorMessage())
                   : Engine::Result<std::string>(Engine::Error{check.ErrorMessage()});
    }
    std::string problems;
    for (;;) {
        Engine::Result<bool> row = check->Step();
        if (!row) {
            if (IsDamage(check->LastCode())) {
                return "damaged database: " + row.ErrorMessage();
            }
            return Engine::Error{row.ErrorMessage()};
        }
        if (!*row) {
            break;
        }
        const std::string line = check->Text(0);
        // A sound database gives the single row "ok". Otherwise each row is one finding, and rows
        // a and b end up as "damaged database: a; b".
        if (line != "ok") {
            problems += (problems.empty() ? "" : "; ") + line;
        }
    }
    if (!problems.empty()) {
        return "damaged database: " + problems;
    }
    return std::string();
}

// SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name, so comparing
// with 1 keeps -1 from counting as read-only.
bool Database::IsReadOnly() const {
    return sqlite3_db_readonly(db, "main") == 1;
}

// SQLite switches autocommit off at BEGIN and on again at COMMIT or ROLLBACK.
bool Database::InTransaction() const {
    return sqlite3_get_autocommit(db) == 0;
}

// Belongs to this connection and is 0 before its first insert.
std::int64_t Database::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(db);
}

// By default the last connection to close deletes the -wal file; with keep set, the file stays.
// The setting lasts as long as the connection, and SQLite takes it through a pointer to int.
void Database::KeepLogOnClose(bool keep) {
    int value = keep ? 1 : 0;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &value);
}

// Once a commit leaves at least this many pages in the log, SQLite copies them into the database
// file. Zero or a negative number turns that off, and the log then grows until someone runs a
// checkpoint.
void Database::AutoCheckpoint(int pages) {
    sqlite3_wal_autocheckpoint(db, pages);
}

// The connection's last message changes with later calls, so ask right after the failure.
std::string Database::Describe(int code) const {
    return Sqlite::Describe(db, code);
}

} // namespace Sqlite
