/*
 * These tests fix how Decimal reads text, compares and prints. Parse gives either a value that
 * keeps its written places or an empty optional, and equality looks at the amount, not the places.
 */
#include "analytics/Decimal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Quelt::Decimal;

TEST(Decimal, ParsesKeepsItsPlacesInTextAndConvertsToTheNearestDouble) {
    struct Case {
        const char* text;
        std::string shown;
        double value;
    };
    const Case cases[] = {
        {"120", "120", 120.0},
        {"0.99", "0.99", 0.99},
        {"1.50", "1.50", 1.5},
        {"-0.05", "-0.05", -0.05},
        {"+3.0", "3.0", 3.0},
        {".5", "0.5", 0.5},
        {"7.", "7", 7.0},
        {"0.000001", "0.000001", 1e-6},
        {"9223372036854775807", "9223372036854775807", 9223372036854775807.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Decimal> parsed = Decimal::Parse(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->ToString(), c.shown);
        EXPECT_EQ(parsed->ToDouble(), c.value);
    }
}

TEST(Decimal, RefusesWhatIsNotAPlainDecimal) {
    // The last two entries are range limits: 9223372036854775808 is one above the largest signed
    // 64-bit value, and 0.1234567890123456789 has digits that would fit in 64 bits but needs 19
    // decimal places.
    for (const char* text : {"", "-", ".", "1.2.3", "1e5", "12a", " 1", "0x10", "9223372036854775808",
                             "0.1234567890123456789"}) {
        EXPECT_FALSE(Decimal::Parse(text).has_value()) << "\"" << text << "\"";
    }
}

TEST(Decimal, ComparesByAmount) {
    // 150 with 2 places and 15 with 1 place are both 1.5.
    EXPECT_EQ(Decimal(150, 2), Decimal(15, 1));
    EXPECT_EQ(Decimal(0, 0), Decimal(0, 5));
    EXPECT_FALSE(Decimal(151, 2) == Decimal(15, 1));
    EXPECT_FALSE(Decimal(-15, 1) == Decimal(15, 1));
    EXPECT_EQ(Decimal(-1, 18).ToString(), "-0.000000000000000001");
}

} // namespace
