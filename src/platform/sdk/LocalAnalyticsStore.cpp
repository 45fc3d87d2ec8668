/*
 * Reads an analytics store back through a read-only connection, for callers that want its events
 * or user-property changes. ForEachEvent is the core: it streams joined rows, gathers those of one
 * event and hands each finished event to a visitor, with ReadParameter turning the stored kind
 * back into a typed value. ReadEvents collects the same stream into a vector. Failures come back
 * as an Error, those met while reading rows with the store's path in the text.
 */
#include "platform/sdk/LocalAnalyticsStore.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace Sdk {

namespace {

// Matches the number of steps in the SDK's kMigrations and has to rise with it.
constexpr int kKnownVersion = 1;

/// The parameter of the current row (columns 4..6), or an Error for a kind this program does not know.
Engine::Result<AnalyticsParameter> ReadParameter(const Sqlite::Statement& row) {
    // Column numbers are those of the SELECT in ForEachEvent: 4 is the name, 5 the kind and 6 the
    // value.
    std::string name = row.Text(4);
    const int kind = row.Int(5);
    // Without a default case, a kind outside the enum, such as 3, falls through to the error
    // below.
    switch (static_cast<StoredValueKind>(kind)) {
    case StoredValueKind::Int:
        return AnalyticsParameter(std::move(name), row.Int64(6));
    case StoredValueKind::Float:
        // SQLite stores a NaN as NULL, so a NULL under the Float kind is turned back into one.
        if (row.IsNull(6)) {
            return AnalyticsParameter(std::move(name), std::numeric_limits<double>::quiet_NaN());
        }
        return AnalyticsParameter(std::move(name), row.Double(6));
    case StoredValueKind::String:
        return AnalyticsParameter(std::move(name), row.Text(6));
    }
    return Engine::Error{"parameter \"" + name + "\" has the unknown kind " + std::to_string(kind)};
}

} // namespace

Engine::Result<LocalAnalyticsStore> LocalAnalyticsStore::OpenReadOnly(const std::string& path) {
    Engine::Result<Sqlite::Database> db =
        Sqlite::Database::OpenReadOnlyStore(path, kKnownVersion, "analytics");
    if (!db) {
        return Engine::Error{db.ErrorMessage()};
    }
    return LocalAnalyticsStore(std::move(*db));
}

Engine::Result<std::int64_t>
LocalAnalyticsStore::ForEachEvent(const ReadOptions& options,
                                  const std::function<void(const StoredEvent&)>& visit) {
    // The smallest possible id, so that without a limit the WHERE clause lets all events through.
    std::int64_t firstId = std::numeric_limits<std::int64_t>::min();
    if (options.last) {
        // Needed because SQLite treats a negative OFFSET as 0: asking for the last 0 events would
        // otherwise return one.
        if (*options.last <= 0) {
            return std::int64_t{0};
        }
        // Finds the id of the oldest event wanted. With ids 1 to 10 and last = 3, OFFSET 2 lands
        // on 8, so events 8, 9 and 10 are read. If the store holds fewer than that, no row comes
        // back and firstId still admits everything.
        Engine::Result<Sqlite::Statement> query =
            db.Query("SELECT id FROM events ORDER BY id DESC LIMIT 1 OFFSET ?1");
        if (!query) {
            return Engine::Error{query.ErrorMessage()};
        }
        query->Bind(1, *options.last - 1);
        Engine::Result<bool> row = query->Step();
        if (!row) {
            return Engine::Error{"cannot read the events of " + Path() + ": " + row.ErrorMessage()};
        }
        if (*row) {
            firstId = query->Int64(0);
        }
    }

    // The LEFT JOIN keeps events without parameters, as one row with NULL in the p columns. The
    // order puts the rows of an event next to each other, which the grouping below depends on.
    Engine::Result<Sqlite::Statement> query =
        db.Query("SELECT e.id, e.session, e.time_us, e.name, p.name, p.kind, p.value FROM events e "
                 "LEFT JOIN event_params p ON p.event_id = e.id WHERE e.id >= ?1 ORDER BY e.id, p.position");
    if (!query) {
        return Engine::Error{query.ErrorMessage()};
    }
    Sqlite::Statement& statement = *query;
    statement.Bind(1, firstId);

    // An event is complete only when the next id appears or the rows end. For the rows (7, a), (7,
    // b), (8, NULL), event 7 is visited with two parameters when 8 arrives, and 8 is visited after
    // the loop with none.
    std::int64_t visited = 0;
    std::optional<StoredEvent> current;
    for (;;) {
        Engine::Result<bool> row = statement.Step();
        if (!row) {
            // What was visited before the failure stays visited; the caller learns it is partial.
            return Engine::Error{"cannot read the events of " + Path() + ": " + row.ErrorMessage()};
        }
        if (!*row) {
            break;
        }
        const std::int64_t id = statement.Int64(0);
        if (!current || current->id != id) {
            if (current) {
                visit(*current);
                ++visited;
            }
            current.emplace();
            current->id = id;
            current->session = statement.Int64(1);
            current->timeUs = statement.Int64(2);
            current->name = statement.Text(3);
        }
        // event_params.name is NOT NULL, so a NULL here can only mean that the join found no
        // parameter.
        if (!statement.IsNull(4)) {
            Engine::Result<AnalyticsParameter> parameter = ReadParameter(statement);
            if (!parameter) {
                return Engine::Error{"event " + std::to_string(id) + " in " + Path() + ": " +
                                     parameter.ErrorMessage()};
            }
            current->parameters.push_back(std::move(*parameter));
        }
    }
    // The last event has no following row to trigger its visit. In an empty store nothing was
    // gathered and the count stays 0.
    if (current) {
        visit(*current);
        ++visited;
    }
    return visited;
}

// Holds all the requested events in memory. On a failure the ones already collected are discarded,
// whereas a ForEachEvent visitor has already seen them.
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
    Engine::Result<Sqlite::Statement> query =
        db.Query("SELECT session, time_us, name, value FROM user_properties ORDER BY id");
    if (!query) {
        return Engine::Error{query.ErrorMessage()};
    }
    std::vector<StoredUserProperty> properties;
    for (;;) {
        Engine::Result<bool> row = query->Step();
        if (!row) {
            return Engine::Error{"cannot read the user properties of " + Path() + ": " + row.ErrorMessage()};
        }
        if (!*row) {
            return properties;
        }
        // Filled by position, so the SELECT's columns have to keep the field order of
        // StoredUserProperty.
        properties.push_back({query->Int64(0), query->Int64(1), query->Text(2), query->Text(3)});
    }
}

} // namespace Sdk
