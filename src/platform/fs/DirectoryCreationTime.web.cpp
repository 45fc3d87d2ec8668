#include "platform/fs/FileSystem.h"

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

// The browser's file systems (memory, IndexedDB) record no birth times: a directory that exists
// answers none, as a Linux file system without birth times does.
namespace Engine {

Result<std::optional<FileSystem::TimePoint>> FileSystem::DirectoryCreationTime(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return Error{"Could not read the creation time of '" + path +
                     "': " + std::error_code(errno, std::generic_category()).message()};
    }
    if (!S_ISDIR(status.st_mode)) {
        return Error{"Could not read the creation time of '" + path +
                     "': " + std::error_code(ENOTDIR, std::generic_category()).message()};
    }
    return std::optional<TimePoint>{};
}

} // namespace Engine
