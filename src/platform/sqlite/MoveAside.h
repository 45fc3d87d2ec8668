#pragma once

#include "platform/core/Result.h"

#include <string>

namespace Sqlite {

/// Moves the database file at `path` and its journal files (-wal, -shm, -journal) aside to
/// `<path>.corrupt-<UTC time>` (with a number added when that exists) and syncs the folder, so that
/// a fresh database never meets the old one's log. Returns the new path of the database file, or an
/// Error naming what could not be renamed.
Engine::Result<std::string> MoveAside(const std::string& path);

} // namespace Sqlite
