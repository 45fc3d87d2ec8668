/*
 * Reads a file in binary mode in blocks of 64 KiB until fread returns zero; an empty file gives an
 * empty vector, distinct from the nullopt for a failed open.
 */
#include "support/ReadFileBytes.h"

#include <cstdio>

namespace Testing {

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    std::fclose(file);
    return bytes;
}

} // namespace Testing
