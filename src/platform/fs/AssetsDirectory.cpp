/*
 * Builds the ordered list of possible assets folders and picks the first that contains a Resources
 * folder. The list is made anew on each call, so it follows the environment variable's current
 * value.
 */
#include "platform/fs/AssetsDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Engine {

namespace {

// An empty path stands for failure and makes the caller leave out both candidates derived from the
// executable.
std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : executable.parent_path();
}

} // namespace

std::vector<std::string> AssetsDirectoryCandidates() {
    std::vector<std::string> candidates;
    if (const std::filesystem::path folder = ExecutableFolder(); !folder.empty()) {
        candidates.push_back((folder / "assets").string());
        // A program at /usr/bin/game gives /usr/share/mosquito/assets.
        candidates.push_back((folder.parent_path() / "share" / "mosquito" / "assets").string());
    }
#ifdef MOSQUITO_INSTALLED_ASSETS_DIR
    candidates.emplace_back(MOSQUITO_INSTALLED_ASSETS_DIR);
#endif
    // A variable set to nothing counts as unset.
    if (const char* given = std::getenv("MOSQUITO_ASSETS"); given && *given) {
        candidates.emplace_back(given);
    }
    return candidates;
}

Result<std::string> FindAssetsDirectory() {
    const std::vector<std::string> candidates = AssetsDirectoryCandidates();
    std::string looked;
    for (const std::string& candidate : candidates) {
        std::error_code error;
        // With the error argument a folder that cannot be examined yields false instead of
        // throwing, and the search goes on.
        if (std::filesystem::is_directory(std::filesystem::path(candidate) / "Resources", error)) {
            return std::filesystem::path(candidate).lexically_normal().string();
        }
        looked += (looked.empty() ? "" : ", ") + candidate;
    }
    return Error{"the assets folder (with Resources/ in it) was not found; looked in " + looked +
                 " (set MOSQUITO_ASSETS to the folder)"};
}

} // namespace Engine
