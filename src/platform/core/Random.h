#pragma once

#include <cstdint>

namespace Engine {

/// The engine's seedable pseudo-random generator (xoshiro128**, seeded through splitmix64). One per
/// Runtime; a run with the same seed draws the same numbers.
class Random {
public:
    explicit Random(std::uint64_t seed = 0x6d6f7371756974ULL) { InitState(seed); }

    void InitState(std::uint64_t seed);

    /// Uniform float in [min, max], both ends included.
    float Range(float min, float max);
    /// Uniform integer in [min, max), the upper end excluded; min when max <= min.
    int Range(int min, int max);
    /// Uniform float in [0, 1], both ends included.
    float Value();
    /// 32 uniformly random bits.
    std::uint32_t NextUInt();

private:
    std::uint32_t state[4];
};

} // namespace Engine
