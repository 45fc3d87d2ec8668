/*
 * Turns the rows of an analytics database back into events and user properties. OpenReadOnly
 * checks the schema version first, so that the queries meet tables they were written for.
 * ForEachEvent streams a join of events and parameters and folds consecutive rows into one event
 * at a time; ReadEvents is the same walk with a visitor that collects copies. Failures come back
 * as Error values, and no reading position is kept between calls.
 */
#include "platform/sdk/LocalAnalyticsStore.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace Sdk {

namespace {

// Highest schema version the queries below are written for; raising it means they must read the
// newer tables too.
constexpr int kKnownVersion = 1;

// The text is fetched before its size because SQLite may convert the value to UTF-8 first, and the
// size must be that of the converted text. Building the string from the size keeps embedded zero
// bytes; NULL becomes an empty string.
std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return text != nullptr ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

/// The parameter of the current row (columns 4..6), or an Error for a kind this program does not know.
Engine::Result<AnalyticsParameter> ReadParameter(sqlite3_stmt* statement) {
    std::string name = ColumnText(statement, 4);
    const int kind = sqlite3_column_int(statement, 5);
    // The enum has a fixed underlying type, so casting any stored number is defined: a kind of 7
    // matches no case and reaches the error below.
    switch (static_cast<StoredValueKind>(kind)) {
    case StoredValueKind::Int:
        return AnalyticsParameter(std::move(name),
                                  static_cast<std::int64_t>(sqlite3_column_int64(statement, 6)));
    case StoredValueKind::Float:
        // Without this check a NaN, kept as NULL, would read back as 0.0.
        if (sqlite3_column_type(statement, 6) == SQLITE_NULL) {
            return AnalyticsParameter(std::move(name), std::numeric_limits<double>::quiet_NaN());
        }
        return AnalyticsParameter(std::move(name), sqlite3_column_double(statement, 6));
    case StoredValueKind::String:
        return AnalyticsParameter(std::move(name), ColumnText(statement, 6));
    }
    return Engine::Error{"parameter \"" + name + "\" has the unknown kind " + std::to_string(kind)};
}

} // namespace

Engine::Result<LocalAnalyticsStore> LocalAnalyticsStore::OpenReadOnly(const std::string& path) {
    auto opened = SqliteDatabase::Open(path, SqliteDatabase::Mode::ReadOnly);
    if (auto* failure = std::get_if<SqliteDatabase::OpenFailure>(&opened)) {
        return Engine::Error{failure->message};
    }
    SqliteDatabase db = std::move(std::get<SqliteDatabase>(opened));
    Engine::Result<int> version = db.UserVersion();
    if (!version) {
        return Engine::Error{version.ErrorMessage()};
    }
    // SQLite reports version 0 for a database that never set one, so an unrelated file stops here.
    if (*version == 0) {
        return Engine::Error{path + " is not an analytics store (it has no analytics tables)"};
    }
    if (*version > kKnownVersion) {
        return Engine::Error{path + " was written by a newer program (schema version " +
                             std::to_string(*version) + "; this program reads up to " +
                             std::to_string(kKnownVersion) + ")"};
    }
    return LocalAnalyticsStore(std::move(db));
}

Engine::Result<std::int64_t>
LocalAnalyticsStore::ForEachEvent(const ReadOptions& options,
                                  const std::function<void(const StoredEvent&)>& visit) {
    std::int64_t firstId = std::numeric_limits<std::int64_t>::min();
    if (options.last) {
        if (*options.last <= 0) {
            return std::int64_t{0};
        }
        // Finds the oldest id to visit by skipping back from the newest: with ids 1 to 5 and last
        // = 3, the offset is 2 and the result is 3, so events 3, 4 and 5 follow. With fewer events
        // than asked for there is no row, and firstId keeps its minimum, which lets all through.
        Engine::Result<SqliteStatement> query =
            db.Prepare("SELECT id FROM events ORDER BY id DESC LIMIT 1 OFFSET ?1");
        if (!query) {
            return Engine::Error{query.ErrorMessage()};
        }
        sqlite3_bind_int64(query->Get(), 1, *options.last - 1);
        const int rc = sqlite3_step(query->Get());
        if (rc == SQLITE_ROW) {
            firstId = sqlite3_column_int64(query->Get(), 0);
        } else if (rc != SQLITE_DONE) {
            return Engine::Error{"cannot read the events of " + Path() + ": " + db.Describe(rc)};
        }
    }

    // The left join keeps events without parameters, and the order puts the rows of one event next
    // to each other, which the grouping below depends on.
    Engine::Result<SqliteStatement> query = db.Prepare(
        "SELECT e.id, e.session, e.time_us, e.name, p.name, p.kind, p.value FROM events e "
        "LEFT JOIN event_params p ON p.event_id = e.id WHERE e.id >= ?1 ORDER BY e.id, p.position");
    if (!query) {
        return Engine::Error{query.ErrorMessage()};
    }
    sqlite3_stmt* statement = query->Get();
    sqlite3_bind_int64(statement, 1, firstId);

    std::int64_t visited = 0;
    std::optional<StoredEvent> current;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const std::int64_t id = sqlite3_column_int64(statement, 0);
        if (!current || current->id != id) {
            if (current) {
                visit(*current);
                ++visited;
            }
            current.emplace();
            current->id = id;
            current->session = sqlite3_column_int64(statement, 1);
            current->timeUs = sqlite3_column_int64(statement, 2);
            current->name = ColumnText(statement, 3);
        }
        // A NULL name is the empty right side of the join: an event without parameters.
        if (sqlite3_column_type(statement, 4) != SQLITE_NULL) {
            Engine::Result<AnalyticsParameter> parameter = ReadParameter(statement);
            if (!parameter) {
                // Events before this one have already been visited by the time the error is
                // returned.
                return Engine::Error{"event " + std::to_string(id) + " in " + Path() + ": " +
                                     parameter.ErrorMessage()};
            }
            current->parameters.push_back(std::move(*parameter));
        }
    }
    if (rc != SQLITE_DONE) {
        return Engine::Error{"cannot read the events of " + Path() + ": " + db.Describe(rc)};
    }
    // No later row announces the end of the last event, so it is handed over here.
    if (current) {
        visit(*current);
        ++visited;
    }
    return visited;
}

Engine::Result<std::vector<StoredEvent>> LocalAnalyticsStore::ReadEvents(const ReadOptions& options) {
    std::vector<StoredEvent> events;
    Engine::Result<std::int64_t> read =
        ForEachEvent(options, [&events](const StoredEvent& event) { events.push_back(event); });
    if (!read) {
        return Engine::Error{read.ErrorMessage()};
    }
    return events;
}

Engine::Result<std::vector<StoredUserProperty>> LocalAnalyticsStore::ReadUserProperties() {
    Engine::Result<SqliteStatement> query =
        db.Prepare("SELECT session, time_us, name, value FROM user_properties ORDER BY id");
    if (!query) {
        return Engine::Error{query.ErrorMessage()};
    }
    std::vector<StoredUserProperty> properties;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(query->Get())) == SQLITE_ROW) {
        properties.push_back({sqlite3_column_int64(query->Get(), 0), sqlite3_column_int64(query->Get(), 1),
                              ColumnText(query->Get(), 2), ColumnText(query->Get(), 3)});
    }
    if (rc != SQLITE_DONE) {
        return Engine::Error{"cannot read the user properties of " + Path() + ": " + db.Describe(rc)};
    }
    return properties;
}

} // namespace Sdk
