/*
 * Reads the recorded calls and the ad revenue totals back from an attribution store through a
 * read-only connection. OpenReadOnly must succeed first, as the constructor is private; each read
 * then prepares its own query, steps through it and turns a SQLite failure into an Error with a
 * message.
 */
#include "platform/sdk/LocalAttributionStore.h"

#include <utility>
#include <variant>

namespace Sdk {

namespace {
/// The newest schema version of the attribution store that this reader knows.
constexpr int kKnownVersion = 1;
} // namespace

Engine::Result<LocalAttributionStore> LocalAttributionStore::OpenReadOnly(const std::string& path) {
    Engine::Result<Sqlite::Database> db =
        Sqlite::Database::OpenReadOnlyStore(path, kKnownVersion, "attribution");
    if (!db) {
        return Engine::Error{db.ErrorMessage()};
    }
    return LocalAttributionStore(std::move(*db));
}

Engine::Result<std::vector<StoredAttributionCall>>
LocalAttributionStore::ReadCalls(std::optional<std::int64_t> last) {
    // The inner query picks the newest rows and the outer one puts them back in ascending order:
    // with ids 1 to 5 and last = 2 it picks 5 and 4 and returns 4, 5.
    Engine::Result<Sqlite::Statement> query =
        db.Query("SELECT id, session, time_us, kind, token, revenue, currency, source, network, ad_unit,"
                 " placement, callback_params FROM (SELECT * FROM calls ORDER BY id DESC LIMIT ?1)"
                 " ORDER BY id");
    if (!query) {
        return Engine::Error{query.ErrorMessage()};
    }
    Sqlite::Statement& row = *query;
    // SQLite takes a negative LIMIT as no limit, so -1 returns all calls, while last = 0 returns
    // none.
    row.Bind(1, last ? *last : std::int64_t{-1});
    std::vector<StoredAttributionCall> calls;
    for (;;) {
        Engine::Result<bool> more = row.Step();
        if (!more) {
            // A failure midway discards the calls read so far, so a caller never takes a partial
            // list for a complete one.
            return Engine::Error{"cannot read the calls of " + Path() + ": " + more.ErrorMessage()};
        }
        if (!*more) {
            return calls;
        }
        StoredAttributionCall call;
        call.id = row.Int64(0);
        call.session = row.Int64(1);
        call.timeUs = row.Int64(2);
        call.kind = row.Text(3);
        call.token = row.OptionalText(4);
        // SQLite reads NULL as 0.0, so the check keeps a call without revenue apart from one with
        // zero revenue.
        if (!row.IsNull(5)) {
            call.revenue = row.Double(5);
        }
        call.currency = row.OptionalText(6);
        call.source = row.OptionalText(7);
        call.network = row.OptionalText(8);
        call.adUnit = row.OptionalText(9);
        call.placement = row.OptionalText(10);
        call.callbackParameters = row.OptionalText(11);
        calls.push_back(std::move(call));
    }
}

Engine::Result<LocalAttributionStore::RevenueTotals> LocalAttributionStore::ReadAdRevenueTotals() {
    // sum() over no rows is NULL, hence the coalesce. It also skips NULL revenues while count(*)
    // counts them: 0.5, NULL and 0.25 give 3 calls and 0.75.
    Engine::Result<Sqlite::Statement> query =
        db.Query("SELECT count(*), coalesce(sum(revenue), 0) FROM calls WHERE kind = 'ad_revenue'");
    if (!query) {
        return Engine::Error{Path() + " is not an attribution store: " + query.ErrorMessage()};
    }
    Engine::Result<bool> row = query->Step();
    // An aggregate without GROUP BY yields exactly one row, so having none is an error too, just
    // without a SQLite message to append.
    if (!row || !*row) {
        return Engine::Error{"cannot read the calls of " + Path() +
                             (row ? std::string() : ": " + row.ErrorMessage())};
    }
    return RevenueTotals{query->Int64(0), query->Double(1)};
}

} // namespace Sdk
