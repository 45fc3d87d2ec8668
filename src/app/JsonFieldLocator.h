#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace App {

/// Where a field named as the level loader names fields ("biteSpot.part", "surroundings[3].size[1]",
/// "cameras.flying") begins in the JSON text it was read from: the byte offset of its value. A field
/// the text does not hold (a missing
/// member) gives the place of the closest object or array that holds its path; none when the text is
/// not JSON or the path holds nothing at all. Used to name a problem by line and column.
std::optional<std::size_t> JsonFieldOffset(std::string_view text, std::string_view field);

} // namespace App
