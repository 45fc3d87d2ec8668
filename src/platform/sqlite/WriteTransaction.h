#pragma once

#include "platform/core/Result.h"
#include "platform/sqlite/Statement.h"

namespace Sqlite {

class Database;

/// The statements of a write transaction (BEGIN IMMEDIATE, COMMIT, ROLLBACK), prepared once for a
/// store that writes in many short transactions. It must not outlive its database, and moves with
/// the connection that holds it.
class WriteTransaction {
public:
    /// Prepares the three statements on `db`.
    Engine::Result<void> Prepare(Database& db);

    /// Opens the transaction: "cannot begin a transaction: <reason>" when it cannot.
    Engine::Result<void> Begin();
    /// Commits; on failure the transaction is rolled back and "cannot commit: <reason>" returned.
    Engine::Result<void> Commit();
    /// Ends a failed transaction if one is still open, so that a retry starts from the store as it was.
    void RollBack();

    /// Whether the last Begin or Commit failed waiting for another connection's lock.
    bool WaitedForLock() const { return waitedForLock; }

private:
    Statement begin;
    Statement commit;
    Statement rollback;
    bool waitedForLock = false;
};

} // namespace Sqlite
