#include "platform/core/Random.h"

namespace Engine {
namespace {

std::uint64_t SplitMix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::uint32_t Rotl(std::uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

} // namespace

void Random::InitState(std::uint64_t seed) {
    std::uint64_t x = seed;
    const std::uint64_t a = SplitMix64(x);
    const std::uint64_t b = SplitMix64(x);
    state[0] = static_cast<std::uint32_t>(a);
    state[1] = static_cast<std::uint32_t>(a >> 32);
    state[2] = static_cast<std::uint32_t>(b);
    state[3] = static_cast<std::uint32_t>(b >> 32);
}

std::uint32_t Random::NextUInt() {
    const std::uint32_t result = Rotl(state[1] * 5, 7) * 9;
    const std::uint32_t t = state[1] << 9;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = Rotl(state[3], 11);
    return result;
}

float Random::Value() {
    // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 makes 1 reachable.
    constexpr float kMaxInt = 16777215.0f;
    return static_cast<float>(NextUInt() >> 8) / kMaxInt;
}

float Random::Range(float min, float max) {
    const float value = min + (max - min) * Value();
    // Rounding can step a hair outside the range; an inclusive range never returns outside it.
    if (min <= max) {
        return value < min ? min : (value > max ? max : value);
    }
    return value;
}

int Random::Range(int min, int max) {
    if (max <= min) {
        return min;
    }
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Lemire's multiply-shift gives an unbiased enough index for any span that fits 32 bits.
    const std::uint64_t scaled = (static_cast<std::uint64_t>(NextUInt()) * span) >> 32;
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(scaled));
}

} // namespace Engine
