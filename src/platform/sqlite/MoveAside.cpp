/*
 * Renames a database file and the journal files beside it to one free, time-stamped name. The
 * database goes first, its companions follow under the same new base with their suffixes kept, and
 * the folder is synced last. A failed rename ends the work at once, and the renames made before it
 * stay in place.
 */
#include "platform/sqlite/MoveAside.h"

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace Sqlite {

namespace {

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

bool AnyExists(const std::string& base) {
    std::error_code ec;
    if (std::filesystem::exists(base, ec)) {
        return true;
    }
    for (const char* suffix : kCompanionSuffixes) {
        if (std::filesystem::exists(base + suffix, ec)) {
            return true;
        }
    }
    return false;
}

} // namespace

Engine::Result<std::string> MoveAside(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string base = path + ".corrupt-" + UtcStamp();
    std::string aside = base;
    // A name counts as taken even when just a companion such as `<name>-wal` is left there, since
    // a rename would replace it. The second try ends in -2, the third in -3.
    for (int n = 2; AnyExists(aside); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        return Engine::Error{"renaming " + path + ": " + ec.message()};
    }
    for (const char* suffix : kCompanionSuffixes) {
        const std::string companion = path + suffix;
        if (fs::exists(companion, ec)) {
            fs::rename(companion, aside + suffix, ec);
            if (ec) {
                return Engine::Error{"renaming " + companion + ": " + ec.message()};
            }
        }
    }
    // The renames survive a power loss only once the folder is synced.
    const fs::path folder = fs::path(path).parent_path();
    // A bare file name has an empty parent path, so the current folder is opened instead.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return aside;
}

} // namespace Sqlite
