#pragma once

#include "platform/core/Result.h"

#include <string>

struct sqlite3;

namespace App {

/// A connection to one of the game's SQLite stores that can neither change it nor leave files
/// beside it. A store whose write-ahead log is gone (the game closed it) is opened as immutable, so
/// SQLite creates no -wal or -shm file next to it; a store with a log (the game runs, or stopped
/// without closing it) is opened read-only through that log, so its newest commits are seen.
class ReportDatabase {
public:
    /// An Error names the file and what failed.
    static Engine::Result<ReportDatabase> Open(const std::string& path);

    ReportDatabase(ReportDatabase&& other) noexcept;
    ReportDatabase& operator=(ReportDatabase&& other) noexcept;
    ReportDatabase(const ReportDatabase&) = delete;
    ReportDatabase& operator=(const ReportDatabase&) = delete;
    ~ReportDatabase();

    /// Valid while this object lives.
    sqlite3* Handle() const { return db; }
    /// The SQLite text of `code` with the connection's last message, prefixed by the file.
    std::string Describe(int code) const;

private:
    ReportDatabase(sqlite3* db, std::string path)
        : db(db)
        , path(std::move(path)) {}

    sqlite3* db = nullptr;
    std::string path;
};

} // namespace App
