/*
 * Takes time stamps from the system clock and prints them in UTC, cut to milliseconds.
 */
#include "platform/sdk/StoreTime.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

namespace Sdk {

std::int64_t UnixMicrosecondsNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string FormatUtcTime(std::int64_t unixMicroseconds) {
    std::int64_t seconds = unixMicroseconds / 1000000;
    std::int64_t micros = unixMicroseconds % 1000000;
    // Division rounds toward zero: -1 gives 0 s and -1 us, turned here into -1 s and 999999 us,
    // which prints as 1969-12-31T23:59:59.999Z.
    if (micros < 0) {
        micros += 1000000;
        seconds -= 1;
    }
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // Fails when the year does not fit.
    if (gmtime_r(&whole, &parts) == nullptr) {
        return fmt::format("@{}us", unixMicroseconds);
    }
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", parts.tm_year + 1900, parts.tm_mon + 1,
                       parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, micros / 1000);
}

} // namespace Sdk
