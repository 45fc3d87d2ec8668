#include "platform/render/gles/MipChain.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Engine::Gles::HalfSize;
using Rgba = std::array<int, 4>;

std::vector<std::uint8_t> Image(const std::vector<Rgba>& texels) {
    std::vector<std::uint8_t> bytes;
    for (const Rgba& t : texels) {
        for (const int c : t) {
            bytes.push_back(static_cast<std::uint8_t>(c));
        }
    }
    return bytes;
}

Rgba At(const Engine::Gles::MipLevel& level, int x, int y) {
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(level.width) + static_cast<std::size_t>(x)) *
        4;
    return {level.rgba[i], level.rgba[i + 1], level.rgba[i + 2], level.rgba[i + 3]};
}

struct Case {
    const char* name;
    int width;
    int height;
    std::vector<Rgba> texels; // rows top first
    int wantWidth;
    int wantHeight;
    std::vector<Rgba> want;
};

TEST(MipChainTest, EachTexelAveragesTheBlockItCovers) {
    const Rgba red{255, 0, 0, 255};
    const Rgba clear{0, 0, 0, 0};
    const Case cases[] = {
        {"four opaque texels",
         2,
         2,
         {{0, 0, 0, 255}, {100, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 40, 255}},
         1,
         1,
         {{25, 50, 10, 255}}},
        // A sprite's edge: the transparent black around it must not darken what remains of it.
        {"transparent texels do not darken", 2, 2, {red, clear, clear, clear}, 1, 1, {{255, 0, 0, 64}}},
        {"half covered", 2, 1, {{0, 0, 255, 255}, {255, 255, 255, 85}}, 1, 1, {{64, 64, 255, 170}}},
        // Nothing covers the block: the plain average, invisible anyway.
        {"nothing covered", 2, 1, {{200, 0, 0, 0}, {0, 100, 0, 0}}, 1, 1, {{100, 50, 0, 0}}},
        // Odd sides: the last block takes three texels, so nothing is dropped.
        {"odd side of three",
         3,
         1,
         {{0, 0, 0, 255}, {0, 0, 0, 255}, {255, 0, 0, 255}},
         1,
         1,
         {{85, 0, 0, 255}}},
        {"odd side of five",
         5,
         1,
         {{10, 0, 0, 255}, {30, 0, 0, 255}, {60, 0, 0, 255}, {90, 0, 0, 255}, {120, 0, 0, 255}},
         2,
         1,
         {{20, 0, 0, 255}, {90, 0, 0, 255}}},
        // A side of one stays one; the other halves.
        {"a column",
         1,
         4,
         {{0, 0, 0, 255}, {100, 0, 0, 255}, {200, 0, 0, 255}, {250, 0, 0, 255}},
         1,
         2,
         {{50, 0, 0, 255}, {225, 0, 0, 255}}},
        {"one texel", 1, 1, {{7, 8, 9, 10}}, 1, 1, {{7, 8, 9, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = Image(c.texels);
        const auto level = HalfSize(source.data(), c.width, c.height);
        ASSERT_EQ(level.width, c.wantWidth);
        ASSERT_EQ(level.height, c.wantHeight);
        ASSERT_EQ(level.rgba.size(), c.want.size() * 4);
        for (int y = 0; y < level.height; ++y) {
            for (int x = 0; x < level.width; ++x) {
                EXPECT_EQ(At(level, x, y), c.want[static_cast<std::size_t>(y * level.width + x)])
                    << "texel " << x << "," << y;
            }
        }
    }
}

TEST(MipChainTest, ThePositionOfATexelIsKept) {
    // 4 × 4 with one bright texel at the lower right: it lands in the lower-right texel of the level.
    std::vector<Rgba> texels(16, Rgba{0, 0, 0, 255});
    texels[15] = {255, 255, 255, 255};
    const auto source = Image(texels);
    const auto level = HalfSize(source.data(), 4, 4);
    EXPECT_EQ(At(level, 1, 1), (Rgba{64, 64, 64, 255}));
    EXPECT_EQ(At(level, 0, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(At(level, 1, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(At(level, 0, 1), (Rgba{0, 0, 0, 255}));
}

} // namespace
