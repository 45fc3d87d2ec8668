#pragma once

#include "platform/core/Random.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <functional>
#include <span>

namespace Utilities {

/// Stateless component-wise operations on three-float vectors, all in 32-bit float arithmetic.
/// Every result is a new vector.
class Vector3Utilities {
public:
    Vector3Utilities() = delete;

    /// (v, v, v).
    static glm::vec3 Fill(float v);

    static glm::vec3 Add(const glm::vec3& a, const glm::vec3& b);
    /// (x + f, y + f, z + f).
    static glm::vec3 Add(const glm::vec3& v, float f);
    /// (x, y + addY1, z).
    static glm::vec3 AddY(const glm::vec3& v, float addY1);
    /// (x, (y + addY1) + addY2, z).
    static glm::vec3 AddY(const glm::vec3& v, float addY1, float addY2);
    static glm::vec3 ReplaceY(const glm::vec3& v, float y);

    static glm::vec3 Multiply(const glm::vec3& v, float s);
    static glm::vec3 Multiply(const glm::vec3& a, const glm::vec3& b);
    /// (a * b) * c, component-wise.
    static glm::vec3 Multiply(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);

    /// Per component c: |c|^power, negated when c < 0 (zero, negative zero included, stays
    /// positive).
    static glm::vec3 SignedPower(const glm::vec3& v, float power);

    /// a / b component-wise; division by zero follows floating-point rules (±inf or NaN).
    static glm::vec3 Divide(const glm::vec3& a, const glm::vec3& b);

    /// Per component a uniform float in [min, max] (both ends included) from `random`, drawn for x,
    /// then y, then z.
    static glm::vec3 RandomRange(Engine::Random& random, const glm::vec3& min, const glm::vec3& max);
    /// Three draws in [min, max] from `random`, for x, then y, then z.
    static glm::vec3 RandomRange(Engine::Random& random, float min, float max);

    /// Per component: below min gives min, else above max gives max, else unchanged. When min is
    /// greater than max, a component below min gives min and any other gives max.
    static glm::vec3 Clamp(const glm::vec3& v, const glm::vec3& min, const glm::vec3& max);
    /// Clamp to (0, 0, 0) … (1, 1, 1).
    static glm::vec3 Clamp01(const glm::vec3& v);

    /// The component-wise sum ÷ count; an empty collection gives 0 ÷ 0 (NaN) in every component.
    static glm::vec3 Average(std::span<const glm::vec3> vectors);
    /// The component-wise sum of mapFunc(vector) ÷ count; NaN in every component when empty.
    template <class Func> static glm::vec3 Average(std::span<const glm::vec3> vectors, Func&& mapFunc) {
        glm::vec3 sum(0.f);
        for (std::size_t i = 0; i < vectors.size(); ++i) {
            sum = sum + static_cast<glm::vec3>(std::invoke(mapFunc, vectors[i]));
        }
        return sum / static_cast<float>(vectors.size());
    }

    /// The largest of x, y, z (a later component replaces only when strictly larger).
    static float MaxElement(const glm::vec3& v);
    /// The smallest of x, y, z (a later component replaces only when strictly smaller).
    static float MinElement(const glm::vec3& v);
};

} // namespace Utilities
