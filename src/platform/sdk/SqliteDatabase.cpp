#include "platform/sdk/SqliteDatabase.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace Sdk {

bool IsSqliteContentFailure(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

std::string DescribeSqliteCode(sqlite3* db, int code) {
    std::string text = sqlite3_errstr(code);
    const char* detail = db != nullptr ? sqlite3_errmsg(db) : nullptr;
    if (detail != nullptr && text != detail) {
        text += ": ";
        text += detail;
    }
    return text;
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : statement(std::exchange(other.statement, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(statement);
        statement = std::exchange(other.statement, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement);
}

std::variant<SqliteDatabase, SqliteDatabase::OpenFailure> SqliteDatabase::Open(const std::string& path,
                                                                               Mode mode, int busyTimeoutMs) {
    namespace fs = std::filesystem;
    const std::string shown = path.empty() ? std::string("(in memory)") : path;
    int flags = SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::ReadOnly) {
        std::error_code ec;
        if (path.empty() || !fs::is_regular_file(path, ec)) {
            return OpenFailure{"no database file at " + shown, false};
        }
        flags |= SQLITE_OPEN_READONLY;
    } else {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (!path.empty()) {
            const fs::path folder = fs::path(path).parent_path();
            std::error_code ec;
            if (!folder.empty()) {
                fs::create_directories(folder, ec);
            }
            if (ec) {
                return OpenFailure{"cannot create the folder of " + shown + ": " + ec.message(), false};
            }
        }
    }

    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &raw, flags, nullptr);
    SqliteDatabase database(raw, path);
    if (rc != SQLITE_OK) {
        return OpenFailure{"cannot open " + shown + ": " + DescribeSqliteCode(raw, rc),
                           IsSqliteContentFailure(rc)};
    }
    sqlite3_busy_timeout(raw, busyTimeoutMs);
    sqlite3_extended_result_codes(raw, 1);

    // The first read of the header tells whether the file is a database at all.
    const int check = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (check != SQLITE_OK) {
        return OpenFailure{"cannot read " + shown + ": " + DescribeSqliteCode(raw, check),
                           IsSqliteContentFailure(check)};
    }
    return database;
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : db(std::exchange(other.db, nullptr))
    , path(std::move(other.path)) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
    if (this != &other) {
        sqlite3_close(db);
        db = std::exchange(other.db, nullptr);
        path = std::move(other.path);
    }
    return *this;
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close(db);
}

Engine::Result<void> SqliteDatabase::Execute(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text =
            std::string(sqlite3_errstr(rc)) + (message != nullptr ? std::string(": ") + message : "");
        sqlite3_free(message);
        return Engine::Error{"\"" + std::string(sql).substr(0, 60) + "\" failed on " +
                             (path.empty() ? std::string("(in memory)") : path) + ": " + text};
    }
    return {};
}

Engine::Result<SqliteStatement> SqliteDatabase::Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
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
    if (Engine::Result<void> begun = Execute("BEGIN IMMEDIATE"); !begun) {
        return begun;
    }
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
    if (Engine::Result<void> committed = Execute("COMMIT"); !committed) {
        return fail(committed);
    }
    return {};
}

Engine::Result<void> SqliteDatabase::UseDurableJournal() {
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
    if (micros < 0) {
        micros += 1000000;
        seconds -= 1;
    }
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (gmtime_r(&whole, &parts) == nullptr) {
        return fmt::format("@{}us", unixMicroseconds);
    }
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", parts.tm_year + 1900, parts.tm_mon + 1,
                       parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, micros / 1000);
}

} // namespace Sdk
