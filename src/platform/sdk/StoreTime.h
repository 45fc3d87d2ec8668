#pragma once

#include <cstdint>
#include <string>

namespace Sdk {

/// Microseconds since the Unix epoch, the time stamp of the local stores.
std::int64_t UnixMicrosecondsNow();
/// "2024-05-02T10:11:12.345Z" for a time stamp of the local stores.
std::string FormatUtcTime(std::int64_t unixMicroseconds);

} // namespace Sdk
