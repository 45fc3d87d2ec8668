#pragma once

#include "platform/core/Result.h"
#include "platform/sqlite/Database.h"

#include <cstdint>

namespace Sdk {

/// Adds this run's row to a local store's `sessions(id, started_us)` table (the analytics and the
/// attribution stores share its layout) and returns its id, or an Error naming the store.
Engine::Result<std::int64_t> RecordSession(Sqlite::Database& db, std::int64_t startedUs);

} // namespace Sdk
