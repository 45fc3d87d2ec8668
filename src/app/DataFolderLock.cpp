#include "app/DataFolderLock.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace App {

namespace {

/// Open-file-description locks: unlike classic record locks they conflict within one process too,
/// and closing another descriptor of the same file does not drop them.
bool TryLock(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

/// The process id the holder wrote into the file, as text; empty when it cannot be read.
std::string HolderOf(int fd) {
    char text[32] = {};
    const ssize_t read = ::pread(fd, text, sizeof text - 1, 0);
    if (read <= 0) {
        return {};
    }
    std::string holder(text, static_cast<std::size_t>(read));
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) {
        holder.pop_back();
    }
    return holder.find_first_not_of("0123456789") == std::string::npos ? holder : std::string();
}

} // namespace

Engine::Result<DataFolderLock> DataFolderLock::Acquire(const std::string& folder) {
    const std::string path = folder + "/" + kFileName;
    // Never through a link: a planted one would have the truncation below empty its target.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EISDIR) {
        const int error = errno;
        if (error == ELOOP) {
            return Engine::Error{
                fmt::format("cannot lock the data folder {}: {} is a symbolic link, which is "
                            "not followed; remove it",
                            folder, path)};
        }
        // Where the folder cannot be written nothing of the run can be saved, so nothing can be lost
        // to another game either. A lock file that cannot be opened in a folder that can be written
        // would let a second game in: that is refused.
        if (error == EROFS || ((error == EACCES || error == EPERM) && ::access(folder.c_str(), W_OK) != 0)) {
            return DataFolderLock(-1);
        }
        return Engine::Error{fmt::format("cannot lock the data folder {}: {}: {}; without the lock another "
                                         "game could overwrite this one's progress",
                                         folder, path, std::strerror(error))};
    }
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return Engine::Error{
            fmt::format("cannot lock the data folder {}: {} is not a regular file; remove it", folder, path)};
    }
    if (!TryLock(fd)) {
        const int error = errno;
        std::string holder = HolderOf(fd);
        ::close(fd);
        if (error == EAGAIN || error == EACCES) {
            return Engine::Error{
                fmt::format("the data folder {} is in use by another game ({}); two games on "
                            "one folder would overwrite each other's progress. End the "
                            "other game or give this one another --data-dir",
                            folder, holder.empty() ? "process unknown" : "process " + holder)};
        }
        return Engine::Error{fmt::format("cannot lock the data folder {}: {}", folder, std::strerror(error))};
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Should this fail, the lock holds all the same; only a second game's message lacks the id.
    const bool written = ::ftruncate(fd, 0) == 0 &&
                         ::pwrite(fd, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
    (void)written;
    return DataFolderLock(fd);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd(std::exchange(other.fd, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

DataFolderLock::~DataFolderLock() {
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace App
