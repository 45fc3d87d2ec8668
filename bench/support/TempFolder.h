#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace Bench {

/// A fresh folder under the system's temporary folder for one benchmark's files, removed with
/// everything in it when the object goes away. The folder is named `prefix` plus a unique suffix.
/// When no folder can be made the program stops with a message, rather than measuring in the
/// working folder.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "cannot make a temporary folder %s: %s\n", pattern.c_str(),
                         std::strerror(errno));
            std::exit(EXIT_FAILURE);
        }
        path = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }

    std::filesystem::path path;
};

} // namespace Bench
