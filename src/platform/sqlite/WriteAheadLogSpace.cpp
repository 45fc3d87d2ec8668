/*
 * Reserves disk blocks from the start of an existing log, through a descriptor opened for this one
 * call.
 */
#include "platform/sqlite/WriteAheadLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Disk blocks for a write-ahead log, held by Linux's fallocate.
namespace Sqlite {

Engine::Result<void> ReserveLogSpace(const std::string& walPath, std::int64_t bytes) {
    // Without O_CREAT a missing log is an error, and O_NOFOLLOW refuses a symbolic link in its
    // place.
    const int fd = ::open(walPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return Engine::Error{"cannot open " + walPath + ": " + std::strerror(errno)};
    }
    const int rc = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (rc != 0) {
        return Engine::Error{"cannot reserve " + std::to_string(bytes) + " bytes for " + walPath + ": " +
                             std::strerror(error)};
    }
    return {};
}

} // namespace Sqlite
