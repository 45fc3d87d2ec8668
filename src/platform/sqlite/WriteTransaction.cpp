/*
 * Runs the three transaction statements, prepared once by Prepare, and records after Begin and
 * Commit whether a lock was the reason for a failure.
 */
#include "platform/sqlite/WriteTransaction.h"

#include "platform/sqlite/Database.h"

namespace Sqlite {

Engine::Result<void> WriteTransaction::Prepare(Database& db) {
    const Database::Prepared statements[] = {
        {&begin, "BEGIN IMMEDIATE"},
        {&commit, "COMMIT"},
        {&rollback, "ROLLBACK"},
    };
    return db.PrepareAll(statements);
}

Engine::Result<void> WriteTransaction::Begin() {
    // IMMEDIATE takes the write lock here, so a wait for another writer shows now and not at the
    // first write.
    Engine::Result<void> begun = begin.Run();
    waitedForLock = !begun && IsBusy(begin.LastCode());
    if (!begun) {
        return Engine::Error{"cannot begin a transaction: " + begun.ErrorMessage()};
    }
    return {};
}

Engine::Result<void> WriteTransaction::Commit() {
    Engine::Result<void> committed = commit.Run();
    waitedForLock = !committed && IsBusy(commit.LastCode());
    if (!committed) {
        // A COMMIT refused as busy leaves the transaction open. The commit's message and
        // waitedForLock are already taken, so the rollback does not change them.
        RollBack();
        return Engine::Error{"cannot commit: " + committed.ErrorMessage()};
    }
    return {};
}

void WriteTransaction::RollBack() {
    // A failed statement may have ended the transaction already; ROLLBACK then fails harmlessly.
    if (rollback) {
        (void)rollback.Run();
    }
}

} // namespace Sqlite
