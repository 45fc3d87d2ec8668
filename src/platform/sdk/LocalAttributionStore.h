#pragma once

#include "platform/core/Result.h"
#include "platform/sdk/StoreTime.h"
#include "platform/sqlite/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sdk {

/// One call as the local attribution SDK recorded it (table `calls`); absent columns are empty.
struct StoredAttributionCall {
    std::int64_t id = 0;
    std::int64_t session = 0;
    /// Wall-clock time of the call, microseconds since the Unix epoch.
    std::int64_t timeUs = 0;
    /// "start", "event", "ad_revenue" or "att_status_check".
    std::string kind;
    std::optional<std::string> token;
    std::optional<double> revenue;
    std::optional<std::string> currency;
    std::optional<std::string> source;
    std::optional<std::string> network;
    std::optional<std::string> adUnit;
    std::optional<std::string> placement;
    /// The callback parameters as the JSON text they were stored as.
    std::optional<std::string> callbackParameters;
};

/// Reads the local attribution SDK's store without changing it (a read-only connection, so it may run
/// while the game writes). For tools and tests.
class LocalAttributionStore {
public:
    /// An Error names the file when there is none or it is not an attribution store.
    static Engine::Result<LocalAttributionStore> OpenReadOnly(const std::string& path);

    /// The recorded calls, oldest first; only the newest `last` when given.
    Engine::Result<std::vector<StoredAttributionCall>>
    ReadCalls(std::optional<std::int64_t> last = std::nullopt);

    /// The ad revenue calls ("ad_revenue"): how many, and their revenue summed (USD).
    struct RevenueTotals {
        std::int64_t calls = 0;
        double revenue = 0.0;
    };
    Engine::Result<RevenueTotals> ReadAdRevenueTotals();

    const std::string& Path() const { return db.Path(); }

private:
    explicit LocalAttributionStore(Sqlite::Database db)
        : db(std::move(db)) {}

    Sqlite::Database db;
};

} // namespace Sdk
