#pragma once

#include "platform/core/Result.h"

#include <string>

namespace App {

/// The game's claim on its data folder for one run: two games saving into one folder would each
/// overwrite the other's progress. The claim is an exclusive lock on `mosquito.lock` in the folder
/// (held by the open file, so it ends with the process however that ends, and a second claim from
/// the same process is refused too); the file holds the process id of the holder, for the message
/// that a second game gives. Readers (mosquito save, events, report) take no claim.
///
/// In a folder that cannot be written (read-only), nothing of the run can be saved, so nothing can be
/// lost to another game either: the claim then holds nothing and says so. In a folder that can be
/// written, a lock file that cannot be opened, a symbolic link or anything but a regular file in its
/// place is refused: the run would go on without the claim, or write through the link.
class DataFolderLock {
public:
    /// Claims `folder` (which must exist). The Error names the folder and the process that holds it,
    /// or what failed.
    static Engine::Result<DataFolderLock> Acquire(const std::string& folder);

    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    /// Releases the claim (the file stays; removing it would race with a game that opens it).
    ~DataFolderLock();

    /// False when the folder is read-only and no lock could be taken.
    bool Held() const { return fd >= 0; }
    static constexpr const char* kFileName = "mosquito.lock";

private:
    explicit DataFolderLock(int fd)
        : fd(fd) {}

    int fd = -1;
};

} // namespace App
