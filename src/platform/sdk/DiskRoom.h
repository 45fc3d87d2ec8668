#pragma once

#include "platform/sdk/BatchWriter.h"

#include <cstdint>
#include <string>

namespace Sdk {

/// `writer` with a room check (BatchWriterSettings::hasRoom) that says no while the file system of
/// `storePath` has less than `minFreeBytes` free for this user; unchanged for an in-memory store
/// (empty path), a floor of 0, or a writer that has its own check.
BatchWriterSettings WithDiskFloor(BatchWriterSettings writer, const std::string& storePath,
                                  std::uint64_t minFreeBytes);

} // namespace Sdk
