#pragma once

#include <string>

namespace Quelt {

/// Places relative file names in the application's persistent data folder.
class SaveDataPathUtil {
public:
    /// The application's persistent data folder: the one process-wide value, set once by the host at
    /// start-up, before any thread reads it. Empty until then.
    static const std::string& GetFolderPath();
    static void SetFolderPath(std::string folderPath);

    /// `relativePath` inside the data folder; see the two-argument form.
    static std::string MakeFullPath(const std::string& relativePath);

    /// Joins `folderPath` and `relativePath`: a rooted `relativePath` (starting with '/') is returned
    /// unchanged, an empty one gives the folder, an empty folder gives `relativePath`; otherwise one
    /// '/' is put between them unless the folder already ends with one. Nothing else is normalised.
    static std::string MakeFullPath(const std::string& folderPath, const std::string& relativePath);
};

} // namespace Quelt
