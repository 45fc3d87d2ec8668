#pragma once

namespace Engine {

/// A colour as four 32-bit floats: red, green, blue and alpha, nominally 0…1. Values outside that range
/// are kept as given (a fade that overshoots, a tint brighter than white); the renderer clamps when it
/// writes pixels. The default is transparent black (0, 0, 0, 0).
struct Color {
    float r = 0.f;
    float g = 0.f;
    float b = 0.f;
    float a = 0.f;

    static constexpr Color White() { return {1.f, 1.f, 1.f, 1.f}; }
    static constexpr Color Black() { return {0.f, 0.f, 0.f, 1.f}; }
    static constexpr Color Clear() { return {0.f, 0.f, 0.f, 0.f}; }
    static constexpr Color Red() { return {1.f, 0.f, 0.f, 1.f}; }
    static constexpr Color Green() { return {0.f, 1.f, 0.f, 1.f}; }
    static constexpr Color Blue() { return {0.f, 0.f, 1.f, 1.f}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1.f}; }

    /// This colour with another alpha; red, green and blue stay.
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr void SetAlpha(float alpha) { a = alpha; }

    /// The blend from `from` to `to`, with t limited to 0…1.
    static constexpr Color Lerp(const Color& from, const Color& to, float t) {
        const float k = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
        return {from.r + (to.r - from.r) * k, from.g + (to.g - from.g) * k, from.b + (to.b - from.b) * k,
                from.a + (to.a - from.a) * k};
    }

    friend constexpr bool operator==(const Color&, const Color&) = default;
    /// Component-wise product: a tint applied to a colour.
    friend constexpr Color operator*(const Color& x, const Color& y) {
        return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
    }
    friend constexpr Color operator*(const Color& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
};

} // namespace Engine
