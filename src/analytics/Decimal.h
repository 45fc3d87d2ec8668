#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quelt {

/// A decimal amount as stores give prices: an integer mantissa and a number of decimal places, so
/// that "1.50" keeps its two places in text and 0.1 is exact. Values compare by amount (1.5 == 1.50).
class Decimal {
public:
    static constexpr int kMaxScale = 18;

    constexpr Decimal() = default;
    /// mantissa × 10^-scale; `scale` is clamped to 0…kMaxScale.
    constexpr Decimal(std::int64_t mantissa, int scale)
        : mantissa(mantissa)
        , scale(scale < 0 ? 0 : (scale > kMaxScale ? kMaxScale : scale)) {}

    /// "120", "-0.99", "1.50"; digits with an optional sign and one decimal point, no exponent.
    /// Empty for anything else, or when the digits do not fit 18 places and 64 bits.
    static std::optional<Decimal> Parse(std::string_view text);

    /// The nearest double.
    double ToDouble() const;
    /// The plain text with every decimal place kept ("1.50", "-0.05", "120").
    std::string ToString() const;

    std::int64_t Mantissa() const { return mantissa; }
    int Scale() const { return scale; }

    friend bool operator==(const Decimal& a, const Decimal& b);

private:
    std::int64_t mantissa = 0;
    int scale = 0;
};

} // namespace Quelt
