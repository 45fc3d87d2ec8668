/*
 * Asks statx for a directory's birth time and keeps apart an error, a directory without a recorded
 * time, and a time.
 */
#include "platform/fs/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>

// A directory's birth time, from Linux's statx.
namespace Engine {

namespace {
std::string Reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}
} // namespace

Result<std::optional<FileSystem::TimePoint>> FileSystem::DirectoryCreationTime(const std::string& path) {
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_BTIME, &status) != 0) {
        return Error{"Could not read the creation time of '" + path + "': " + Reason(errno)};
    }
    // The call succeeds for files too and sets no errno then, so ENOTDIR is supplied here.
    if (!S_ISDIR(status.stx_mode)) {
        return Error{"Could not read the creation time of '" + path + "': " + Reason(ENOTDIR)};
    }
    // A cleared bit means the field was not filled in, so its value must not be read.
    if ((status.stx_mask & STATX_BTIME) == 0) {
        return std::optional<TimePoint>{};
    }
    const auto sinceEpoch =
        std::chrono::seconds(status.stx_btime.tv_sec) + std::chrono::nanoseconds(status.stx_btime.tv_nsec);
    return std::optional<TimePoint>{TimePoint(std::chrono::duration_cast<TimePoint::duration>(sinceEpoch))};
}

} // namespace Engine
