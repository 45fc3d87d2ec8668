/*
 * Component-wise float arithmetic on vectors, built from small per-component helpers. Inputs are
 * read and never modified, and no state is kept here; only the RandomRange overloads have a side
 * effect, since they advance the caller's generator.
 */
#include "util/Vector3Utilities.h"

#include <cmath>

namespace Utilities {
namespace {

float SignedPowerOf(float c, float power) {
    // The absolute value keeps pow defined for negative components with fractional powers, where
    // it would otherwise give NaN: -4 with power 0.5 gives -2. The sign also survives even powers,
    // so -3 with power 2 gives -9.
    const float magnitude = std::pow(std::fabs(c), power);
    return c < 0.f ? -magnitude : magnitude;
}

float ClampComponent(float c, float min, float max) {
    // Both comparisons are false for a NaN component, which therefore passes through unchanged.
    if (c < min) {
        return min;
    }
    if (c > max) {
        return max;
    }
    return c;
}

} // namespace

glm::vec3 Vector3Utilities::Fill(float v) {
    return {v, v, v};
}

glm::vec3 Vector3Utilities::Add(const glm::vec3& a, const glm::vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

glm::vec3 Vector3Utilities::Add(const glm::vec3& v, float f) {
    return {v.x + f, v.y + f, v.z + f};
}

glm::vec3 Vector3Utilities::AddY(const glm::vec3& v, float addY1) {
    return {v.x, v.y + addY1, v.z};
}

glm::vec3 Vector3Utilities::AddY(const glm::vec3& v, float addY1, float addY2) {
    // The grouping fixes the order of float rounding, so adding addY1 + addY2 first could give a
    // slightly different result.
    return {v.x, (v.y + addY1) + addY2, v.z};
}

glm::vec3 Vector3Utilities::ReplaceY(const glm::vec3& v, float y) {
    return {v.x, y, v.z};
}

glm::vec3 Vector3Utilities::Multiply(const glm::vec3& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}

glm::vec3 Vector3Utilities::Multiply(const glm::vec3& a, const glm::vec3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

glm::vec3 Vector3Utilities::Multiply(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    return Multiply(Multiply(a, b), c);
}

glm::vec3 Vector3Utilities::SignedPower(const glm::vec3& v, float power) {
    return {SignedPowerOf(v.x, power), SignedPowerOf(v.y, power), SignedPowerOf(v.z, power)};
}

glm::vec3 Vector3Utilities::Divide(const glm::vec3& a, const glm::vec3& b) {
    return {a.x / b.x, a.y / b.y, a.z / b.z};
}

glm::vec3 Vector3Utilities::RandomRange(Engine::Random& random, const glm::vec3& min, const glm::vec3& max) {
    // Each draw depends on the generator state left by the one before, so reordering them would
    // change the vector a given state produces.
    const float x = random.Range(min.x, max.x);
    const float y = random.Range(min.y, max.y);
    const float z = random.Range(min.z, max.z);
    return {x, y, z};
}

glm::vec3 Vector3Utilities::RandomRange(Engine::Random& random, float min, float max) {
    const float x = random.Range(min, max);
    const float y = random.Range(min, max);
    const float z = random.Range(min, max);
    return {x, y, z};
}

glm::vec3 Vector3Utilities::Clamp(const glm::vec3& v, const glm::vec3& min, const glm::vec3& max) {
    return {ClampComponent(v.x, min.x, max.x), ClampComponent(v.y, min.y, max.y),
            ClampComponent(v.z, min.z, max.z)};
}

glm::vec3 Vector3Utilities::Clamp01(const glm::vec3& v) {
    // For example, (-0.5, 0.25, 3) becomes (0, 0.25, 1).
    return Clamp(v, glm::vec3(0.f), glm::vec3(1.f));
}

glm::vec3 Vector3Utilities::Average(std::span<const glm::vec3> vectors) {
    glm::vec3 sum(0.f);
    for (const glm::vec3& v : vectors) {
        sum = Add(sum, v);
    }
    // (1, 2, 3) and (3, 4, 5) sum to (4, 6, 8), giving (2, 3, 4).
    return sum / static_cast<float>(vectors.size());
}

float Vector3Utilities::MaxElement(const glm::vec3& v) {
    // A NaN in x stays the result because no comparison with it succeeds, while a NaN in y or z is
    // skipped.
    float largest = v.x;
    if (v.y > largest) {
        largest = v.y;
    }
    if (v.z > largest) {
        largest = v.z;
    }
    return largest;
}

float Vector3Utilities::MinElement(const glm::vec3& v) {
    // NaN behaves as in MaxElement: kept from x, ignored in y and z.
    float smallest = v.x;
    if (v.y < smallest) {
        smallest = v.y;
    }
    if (v.z < smallest) {
        smallest = v.z;
    }
    return smallest;
}

} // namespace Utilities
