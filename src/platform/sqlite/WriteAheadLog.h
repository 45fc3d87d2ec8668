#pragma once

#include "platform/core/Result.h"

#include <cstdint>
#include <string>

namespace Sqlite {

/// Counts the commits in the write-ahead log at `walPath` that SQLite will not read because a frame
/// before them is damaged (its checksum fails): SQLite replays a log only up to its first bad frame
/// and silently drops the rest. Only frames of the log's current generation (its header's salts)
/// with a commit mark are counted, so the stale frames of a reused log and a transaction cut off by
/// a crash before its commit count nothing. 0 when there is no log or it cannot be read.
std::int64_t CountCommitsBehindDamage(const std::string& walPath);

/// Makes the file system hold `bytes` of disk blocks for the existing write-ahead log at `walPath`
/// (its size stays as it is, so SQLite sees the same log), so that writing the log up to there
/// never needs new space. An Error names the file and the reason.
Engine::Result<void> ReserveLogSpace(const std::string& walPath, std::int64_t bytes);

} // namespace Sqlite
