#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace Testing {

/// The whole content of the file at `path`, read directly (not through the code under test);
/// nothing when the file cannot be opened.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path);

} // namespace Testing
