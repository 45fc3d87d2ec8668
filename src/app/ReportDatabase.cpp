/*
 * Opens an SQLite file for reading and wraps the connection in a move-only owner that closes it.
 * `Open` picks the URI query by whether a write-ahead log lies beside the file, then runs a first
 * query to prove that the content is a database. A path that is no regular file is refused before
 * SQLite is called; the later errors get their text from `Describe`.
 */
#include "app/ReportDatabase.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace App {

namespace {

/// `path` as an SQLite file URI with `query`; the characters a URI gives meaning to are escaped.
std::string FileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (const char c : path) {
        // A '?' in a folder name would start the query too early, so it becomes %3F; an unescaped
        // "%41" would be read as 'A'.
        if (c == '%' || c == '?' || c == '#') {
            uri += fmt::format("%{:02X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
            uri += c;
        }
    }
    uri += query;
    return uri;
}

} // namespace

Engine::Result<ReportDatabase> ReportDatabase::Open(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return Engine::Error{"no database file at " + path};
    }
    const bool hasLog = std::filesystem::exists(path + "-wal", ec);
    const std::string uri = FileUri(path, hasLog ? "?mode=ro" : "?mode=ro&immutable=1");
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(uri.c_str(), &raw,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    // Takes ownership before `rc` is checked: SQLite usually hands out a handle even when opening
    // fails, and the error returns must close it too.
    ReportDatabase database(raw, path);
    if (rc != SQLITE_OK) {
        return Engine::Error{"cannot open " + database.Describe(rc)};
    }
    sqlite3_busy_timeout(raw, 2000);
    sqlite3_extended_result_codes(raw, 1);
    // The first read of the header tells whether the file is a database at all.
    const int check = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (check != SQLITE_OK) {
        return Engine::Error{"cannot read " + database.Describe(check)};
    }
    return database;
}

ReportDatabase::ReportDatabase(ReportDatabase&& other) noexcept
    : db(std::exchange(other.db, nullptr))
    , path(std::move(other.path)) {}

ReportDatabase& ReportDatabase::operator=(ReportDatabase&& other) noexcept {
    if (this != &other) {
        // The connection held so far would leak otherwise; closing a null handle does nothing.
        sqlite3_close(db);
        db = std::exchange(other.db, nullptr);
        path = std::move(other.path);
    }
    return *this;
}

ReportDatabase::~ReportDatabase() {
    sqlite3_close(db);
}

std::string ReportDatabase::Describe(int code) const {
    std::string text = path + ": " + sqlite3_errstr(code);
    const char* detail = db != nullptr ? sqlite3_errmsg(db) : nullptr;
    if (detail != nullptr && std::string_view(detail) != sqlite3_errstr(code)) {
        text += " (";
        text += detail;
        text += ')';
    }
    return text;
}

} // namespace App
