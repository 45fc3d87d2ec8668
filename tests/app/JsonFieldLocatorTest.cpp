#include "app/JsonFieldLocator.h"

#include "game/LevelDataLoader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace {

// A level-like text with nesting, arrays, strings holding brackets, quotes and colons, and a
// non-ASCII name.
constexpr const char* kText = R"({
  "name": "Süße [}\": x",
  "biteSpot": {"part": "lefthand", "along": 0.5},
  "surroundings": [
    {"name": "Floor", "size": [8, 1, 8]},
    {"name": "Wall {a}", "size": [1, 2, 3], "shape": "cube"}
  ],
  "human": {}
}
)";

std::optional<std::pair<std::size_t, std::size_t>> Place(const char* field) {
    const auto offset = App::JsonFieldOffset(kText, field);
    if (!offset) {
        return std::nullopt;
    }
    return LevelDataLoader::LineAndColumn(kText, *offset);
}

TEST(JsonFieldLocator, PlacesAFieldAsTheLoaderNamesIt) {
    using Place_ = std::optional<std::pair<std::size_t, std::size_t>>;
    const struct {
        const char* field;
        Place_ expected;
    } cases[] = {
        {"name", Place_({2, 11})},                  // a member: its value
        {"biteSpot.part", Place_({3, 24})},         // nested
        {"surroundings[1].shape", Place_({6, 54})}, // past a string holding braces
        {"surroundings[1].size[2]", Place_({6, 41})},
        {"surroundings[0]", Place_({5, 5})},     // an element
        {"human.position", Place_({8, 12})},     // missing: the object that lacks it
        {"surroundings[7]", Place_({4, 19})},    // beyond the array: the array
        {"surroundings[1].size[", std::nullopt}, // not a field's name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(Place(c.field), c.expected);
    }
}

} // namespace
