#pragma once

#include "platform/core/Result.h"
#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/StoreTime.h"
#include "platform/sqlite/Database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Sdk {

/// How a parameter's type is kept in the store's `kind` column (part of the file format).
enum class StoredValueKind : int { Int = 0, Float = 1, String = 2 };

/// One event as the local analytics SDK stored it.
struct StoredEvent {
    std::int64_t id = 0;
    std::int64_t session = 0;
    /// Wall-clock time of the LogEvent call, microseconds since the Unix epoch.
    std::int64_t timeUs = 0;
    std::string name;
    /// In the order they were logged; entries the caller could not build are not kept.
    std::vector<AnalyticsParameter> parameters;
};

struct StoredUserProperty {
    std::int64_t session = 0;
    std::int64_t timeUs = 0;
    std::string name;
    std::string value;
};

/// Reads the local analytics SDK's store without changing it, through a read-only connection (so it
/// may run while the game writes). Tables: sessions(id, started_us); events(id, session, time_us,
/// name); event_params(event_id, position, name, kind, value) with `kind` a StoredValueKind and a
/// NaN double kept as NULL; user_properties(id, session, time_us, name, value). For tools and tests.
class LocalAnalyticsStore {
public:
    /// An Error names the file when there is none, it is not a database, or it was written by a
    /// newer program.
    static Engine::Result<LocalAnalyticsStore> OpenReadOnly(const std::string& path);

    struct ReadOptions {
        /// Only the newest this many events; all when empty.
        std::optional<std::int64_t> last;
    };

    /// Calls `visit` for each event, oldest first, while reading (the store may hold more events than
    /// fit in memory). Returns how many were visited.
    Engine::Result<std::int64_t> ForEachEvent(const ReadOptions& options,
                                              const std::function<void(const StoredEvent&)>& visit);
    /// The events, oldest first.
    Engine::Result<std::vector<StoredEvent>> ReadEvents(const ReadOptions& options = {});
    /// The user-property changes, oldest first.
    Engine::Result<std::vector<StoredUserProperty>> ReadUserProperties();

    const std::string& Path() const { return db.Path(); }

private:
    explicit LocalAnalyticsStore(Sqlite::Database db)
        : db(std::move(db)) {}

    Sqlite::Database db;
};

} // namespace Sdk
