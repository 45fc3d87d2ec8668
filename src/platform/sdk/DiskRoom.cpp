/*
 * Adds a free-space check to a batch writer's settings, asking the file system that holds the
 * store before each commit.
 */
#include "platform/sdk/DiskRoom.h"

#include <filesystem>
#include <sys/statvfs.h>

namespace Sdk {

BatchWriterSettings WithDiskFloor(BatchWriterSettings writer, const std::string& storePath,
                                  std::uint64_t minFreeBytes) {
    if (storePath.empty() || minFreeBytes == 0 || writer.hasRoom) {
        return writer;
    }
    // A bare file name such as "events.db" has no parent path, so the working directory is
    // measured instead.
    std::string folder = std::filesystem::path(storePath).parent_path().string();
    if (folder.empty()) {
        folder = ".";
    }
    writer.hasRoom = [folder, minFreeBytes] {
        struct statvfs disk {};
        if (::statvfs(folder.c_str(), &disk) != 0) {
            return true; // not known: the commit itself tells
        }
        return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize >= minFreeBytes;
    };
    return writer;
}

} // namespace Sdk
