/*
 * Opens an attribution store read-only and turns the rows of its `calls` table into plain structs.
 * OpenReadOnly is the only way in: it hands a checked connection to the store object, which then
 * owns it for later ReadCalls. Failures travel back as Engine::Error values, and a read that fails
 * midway returns no partial list.
 */
#include "platform/sdk/LocalAttributionStore.h"

#include <sqlite3.h>

#include <utility>
#include <variant>

namespace Sdk {

namespace {

// The type is tested first because SQLite leaves it undefined once a column has been converted,
// and the size is read after the text because it describes that converted form. Taking the size
// from SQLite keeps embedded zero bytes. NULL gives nullopt, while an empty text gives an empty
// string.
std::optional<std::string> OptionalText(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return text != nullptr ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

} // namespace

Engine::Result<LocalAttributionStore> LocalAttributionStore::OpenReadOnly(const std::string& path) {
    auto opened = SqliteDatabase::Open(path, SqliteDatabase::Mode::ReadOnly);
    if (auto* failure = std::get_if<SqliteDatabase::OpenFailure>(&opened)) {
        return Engine::Error{failure->message};
    }
    SqliteDatabase db = std::move(std::get<SqliteDatabase>(opened));
    Engine::Result<int> version = db.UserVersion();
    if (!version) {
        return Engine::Error{version.ErrorMessage()};
    }
    // SQLite reports user version 0 for a database that never set one, so an unrelated or empty
    // database stops here instead of failing later in ReadCalls.
    if (*version == 0) {
        return Engine::Error{path + " is not an attribution store (it has no attribution tables)"};
    }
    return LocalAttributionStore(std::move(db));
}

Engine::Result<std::vector<StoredAttributionCall>>
LocalAttributionStore::ReadCalls(std::optional<std::int64_t> last) {
    // The inner query picks the newest rows and the outer one restores ascending order: with ids 1
    // to 5 and `last` 2, it picks 5 and 4 and returns 4, then 5.
    Engine::Result<SqliteStatement> query =
        db.Prepare("SELECT id, session, time_us, kind, token, revenue, currency, source, network, ad_unit,"
                   " placement, callback_params FROM (SELECT * FROM calls ORDER BY id DESC LIMIT ?1)"
                   " ORDER BY id");
    if (!query) {
        return Engine::Error{query.ErrorMessage()};
    }
    sqlite3_stmt* statement = query->Get();
    // SQLite treats a negative LIMIT as no limit, so -1 reads every call. Parameters count from 1,
    // the result columns below from 0.
    sqlite3_bind_int64(statement, 1, last ? *last : -1);
    std::vector<StoredAttributionCall> calls;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        StoredAttributionCall call;
        call.id = sqlite3_column_int64(statement, 0);
        call.session = sqlite3_column_int64(statement, 1);
        call.timeUs = sqlite3_column_int64(statement, 2);
        call.kind = OptionalText(statement, 3).value_or("");
        call.token = OptionalText(statement, 4);
        if (sqlite3_column_type(statement, 5) != SQLITE_NULL) {
            call.revenue = sqlite3_column_double(statement, 5);
        }
        call.currency = OptionalText(statement, 6);
        call.source = OptionalText(statement, 7);
        call.network = OptionalText(statement, 8);
        call.adUnit = OptionalText(statement, 9);
        call.placement = OptionalText(statement, 10);
        call.callbackParameters = OptionalText(statement, 11);
        calls.push_back(std::move(call));
    }
    // The loop also ends on an error, so only SQLITE_DONE proves that all rows were read.
    if (rc != SQLITE_DONE) {
        return Engine::Error{"cannot read the calls of " + Path() + ": " + db.Describe(rc)};
    }
    return calls;
}

} // namespace Sdk
