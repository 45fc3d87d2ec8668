#include "app/DataFolderLock.h"

#include <utility>

// In the browser the data folder is the page's own copy of its IndexedDB store, and file locks do
// not exist there. Two tabs of the game are kept apart by the page instead: it takes the origin's
// Web Lock before the game starts, and a tab that cannot get it plays without saving (page.js).
// The claim here therefore holds nothing.
namespace App {

Engine::Result<DataFolderLock> DataFolderLock::Acquire(const std::string&) {
    return DataFolderLock(-1);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd(std::exchange(other.fd, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    fd = std::exchange(other.fd, -1);
    return *this;
}

DataFolderLock::~DataFolderLock() = default;

} // namespace App
