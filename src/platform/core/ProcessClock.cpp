#include "platform/core/ProcessClock.h"

#include <fstream>
#include <sstream>
#include <string>
#include <time.h>
#include <unistd.h>

namespace Engine {

std::optional<double> MillisecondsSinceProcessStart() {
    std::ifstream file("/proc/self/stat");
    std::string stat;
    std::getline(file, stat);
    // The command name is in parentheses and may hold spaces: the fields are counted after it.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // Field 3 (the state) follows the name; the start time is field 22.
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field)) {
            return std::nullopt;
        }
    }
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return std::nullopt;
    }
    double startTicks = 0.0;
    try {
        startTicks = std::stod(field);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const double nowMilliseconds =
        static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMilliseconds - startTicks * 1000.0 / static_cast<double>(ticksPerSecond);
}

} // namespace Engine
