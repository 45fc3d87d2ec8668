/*
 * Writes one row per call and reads its id back from the same connection.
 */
#include "platform/sdk/StoreSession.h"

namespace Sdk {

Engine::Result<std::int64_t> RecordSession(Sqlite::Database& db, std::int64_t startedUs) {
    Engine::Result<Sqlite::Statement> insert = db.Query("INSERT INTO sessions(started_us) VALUES(?1)");
    if (!insert) {
        return Engine::Error{insert.ErrorMessage()};
    }
    if (Engine::Result<void> run = insert->Bind(1, startedUs).Run(); !run) {
        return Engine::Error{"cannot record the session: " + run.ErrorMessage()};
    }
    // Must follow the insert directly: another insert would replace the id.
    return db.LastInsertRowId();
}

} // namespace Sdk
