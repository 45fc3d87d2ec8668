#pragma once

#include <filesystem>
#include <string>

namespace Testing {

/// A fresh folder under the system's temporary folder, removed with everything in it when the
/// object goes away.
class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    std::string String() const { return path.string(); }

private:
    std::filesystem::path path;
};

} // namespace Testing
