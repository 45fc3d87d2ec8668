/*
 * Holds one process-wide folder path and joins names to it by string work alone, without touching
 * the disk.
 */
#include "files/SaveDataPathUtil.h"

#include <utility>

namespace Quelt {

namespace {

// The function-local static is built on first use, so it is ready even for calls made during
// static initialisation.
std::string& FolderPath() {
    static std::string folderPath;
    return folderPath;
}

} // namespace

const std::string& SaveDataPathUtil::GetFolderPath() {
    return FolderPath();
}

void SaveDataPathUtil::SetFolderPath(std::string folderPath) {
    FolderPath() = std::move(folderPath);
}

std::string SaveDataPathUtil::MakeFullPath(const std::string& relativePath) {
    return MakeFullPath(GetFolderPath(), relativePath);
}

std::string SaveDataPathUtil::MakeFullPath(const std::string& folderPath, const std::string& relativePath) {
    if (folderPath.empty() || (!relativePath.empty() && relativePath.front() == '/')) {
        return relativePath;
    }
    if (relativePath.empty()) {
        return folderPath;
    }
    // Both "/data/" and "/data" joined with "a.txt" give "/data/a.txt".
    if (folderPath.back() == '/') {
        return folderPath + relativePath;
    }
    return folderPath + "/" + relativePath;
}

} // namespace Quelt
