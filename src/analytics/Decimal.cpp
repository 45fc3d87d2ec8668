#include "analytics/Decimal.h"

#include <cstdlib>
#include <limits>

namespace Quelt {

namespace {

// Indexed by scale, so a scale must lie between 0 and 18.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

} // namespace

std::optional<Decimal> Decimal::Parse(std::string_view text) {
    bool negative = false;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    std::uint64_t digits = 0;
    int places = 0;
    bool seenPoint = false;
    bool seenDigit = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        seenDigit = true;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently and give a wrong
        // number instead of a failure.
        if (digits > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        digits = digits * 10 + digit;
        if (seenPoint) {
            ++places;
        }
    }
    // The positive maximum limits both signs, so the negation below cannot overflow. The text
    // -12.50 arrives as 1250 with 2 places and becomes mantissa -1250; a lone sign or point has no
    // digit and fails.
    const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!seenDigit || places > kMaxScale || digits > limit) {
        return std::nullopt;
    }
    const auto magnitude = static_cast<std::int64_t>(digits);
    return Decimal(negative ? -magnitude : magnitude, places);
}

double Decimal::ToDouble() const {
    // Both operands are exact for mantissas below 2^53, so the quotient is the correctly rounded value.
    return static_cast<double>(mantissa) / kPowersOfTen[scale];
}

std::string Decimal::ToString() const {
    const bool negative = mantissa < 0;
    // Negated in unsigned arithmetic, because the smallest int64 has no positive counterpart.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(mantissa) : static_cast<std::uint64_t>(mantissa);
    std::string digits = std::to_string(magnitude);
    if (scale > 0) {
        if (digits.size() <= static_cast<std::size_t>(scale)) {
            // Pads so that a digit stands before the point: mantissa 5 at scale 2 becomes 005,
            // then 0.05.
            digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
    }
    return negative ? "-" + digits : digits;
}

bool operator==(const Decimal& a, const Decimal& b) {
    // Bring both to the larger scale; a mantissa that would overflow cannot equal the other value.
    Decimal low = a.scale <= b.scale ? a : b;
    const Decimal& high = a.scale <= b.scale ? b : a;
    // For 1.5 and 1.50, one step turns 15 at scale 1 into 150 at scale 2, and the mantissas match.
    for (int s = low.scale; s < high.scale; ++s) {
        if (low.mantissa > std::numeric_limits<std::int64_t>::max() / 10 ||
            low.mantissa < std::numeric_limits<std::int64_t>::min() / 10) {
            return false;
        }
        low.mantissa *= 10;
    }
    return low.mantissa == high.mantissa;
}

} // namespace Quelt
