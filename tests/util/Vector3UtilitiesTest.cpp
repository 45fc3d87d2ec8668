/*
 * Checks the vector helpers component by component, covering plain arithmetic as well as the
 * floating-point corners: rounding, overflow, signed zero, infinity and NaN. Ordinary results go
 * through ExpectVectorEq, which allows a small rounding difference, while corner cases use exact
 * comparison, isnan or signbit. The random tests compare the helper with a twin generator that has
 * the same seed and makes the expected draws by hand.
 */
#include "util/Vector3Utilities.h"

#include "platform/core/Random.h"

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using Utilities::Vector3Utilities;

constexpr float kInf = std::numeric_limits<float>::infinity();

// EXPECT_FLOAT_EQ accepts results within 4 units in the last place. It treats -0 and +0 as equal
// and fails for NaN, so tests about those use signbit and isnan instead.
void ExpectVectorEq(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

struct VectorCase {
    const char* name;
    // Computed while the table is being built, before the loop starts. The trace therefore names
    // the row for a failed comparison, not for a failure inside the helper.
    glm::vec3 actual;
    glm::vec3 expected;
};

TEST(Vector3Utilities, ComponentWiseArithmetic) {
    const glm::vec3 v(1.f, -2.f, 3.f);
    const glm::vec3 w(4.f, 5.f, -6.f);
    // The two inputs mix signs so that a swapped component or a lost sign shows up. For example,
    // "Multiply three" gives 1 * 4 * 0.5 = 2, -2 * 5 * 2 = -20 and 3 * -6 * -1 = 18.
    const VectorCase cases[] = {
        {"Fill", Vector3Utilities::Fill(2.5f), {2.5f, 2.5f, 2.5f}},
        {"Add vectors", Vector3Utilities::Add(v, w), {5.f, 3.f, -3.f}},
        {"Add float", Vector3Utilities::Add(v, 0.5f), {1.5f, -1.5f, 3.5f}},
        {"AddY", Vector3Utilities::AddY(v, 10.f), {1.f, 8.f, 3.f}},
        {"AddY twice", Vector3Utilities::AddY(v, 10.f, 0.25f), {1.f, 8.25f, 3.f}},
        {"ReplaceY", Vector3Utilities::ReplaceY(v, 7.f), {1.f, 7.f, 3.f}},
        {"Multiply scalar", Vector3Utilities::Multiply(v, -2.f), {-2.f, 4.f, -6.f}},
        {"Multiply vectors", Vector3Utilities::Multiply(v, w), {4.f, -10.f, -18.f}},
        {"Multiply three", Vector3Utilities::Multiply(v, w, glm::vec3(0.5f, 2.f, -1.f)), {2.f, -20.f, 18.f}},
        {"Divide", Vector3Utilities::Divide(w, glm::vec3(2.f, -5.f, 4.f)), {2.f, -1.f, -1.5f}},
        {"Clamp01", Vector3Utilities::Clamp01(glm::vec3(-0.5f, 0.25f, 3.f)), {0.f, 0.25f, 1.f}},
    };
    for (const VectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectVectorEq(c.actual, c.expected);
    }
}

TEST(Vector3Utilities, AddYAddsTheFirstAmountBeforeTheSecond) {
    // In 32-bit floats 1 + 1e8 rounds to 1e8, so (1 + 1e8) − 1e8 is 0 while 1 + (1e8 − 1e8) is 1.
    const glm::vec3 result = Vector3Utilities::AddY(glm::vec3(0.f, 1.f, 0.f), 1e8f, -1e8f);
    // Compared exactly, as the two orders of addition differ by the whole value 1.
    EXPECT_EQ(result.y, 0.f);
}

TEST(Vector3Utilities, MultiplyOfThreeMultipliesTheFirstTwoFirst) {
    // (1e30 · 1e30) overflows to infinity before the small factor; the other grouping would not.
    const glm::vec3 big(1e30f);
    // 1e30 * 1e30 is 1e60, far above the largest float of about 3.4e38, and infinity times 1e-30
    // stays infinity.
    const glm::vec3 result = Vector3Utilities::Multiply(big, big, glm::vec3(1e-30f));
    EXPECT_EQ(result.x, kInf);
    EXPECT_EQ(result.y, kInf);
    EXPECT_EQ(result.z, kInf);
}

TEST(Vector3Utilities, SignedPowerKeepsTheSignOfEachComponent) {
    // The power applies to the magnitude and the sign is put back: -8 gives -(8^0.5), about
    // -2.828. std::pow with a negative base and exponent 0.5 would give NaN.
    const glm::vec3 root = Vector3Utilities::SignedPower(glm::vec3(-8.f, 0.f, 4.f), 0.5f);
    EXPECT_FLOAT_EQ(root.x, -2.8284271f);
    EXPECT_EQ(root.y, 0.f);
    EXPECT_FLOAT_EQ(root.z, 2.f);

    // An even power would normally drop the sign; here -3 squared is expected to be -9.
    ExpectVectorEq(Vector3Utilities::SignedPower(glm::vec3(-3.f, 2.f, -0.5f), 2.f), {-9.f, 4.f, -0.25f});
}

TEST(Vector3Utilities, SignedPowerOfNegativeZeroIsPositiveZero) {
    const glm::vec3 result = Vector3Utilities::SignedPower(glm::vec3(-0.f, -0.f, -0.f), 3.f);
    // -0 compares equal to 0, so signbit is the way to see the difference. A plain std::pow(-0, 3)
    // would return -0.
    EXPECT_FALSE(std::signbit(result.x));
    EXPECT_FALSE(std::signbit(result.y));
    EXPECT_FALSE(std::signbit(result.z));
}

TEST(Vector3Utilities, DivideByZeroFollowsFloatingPointRules) {
    // Division isn't guarded: 1 / 0 gives infinity, -1 / 0 gives negative infinity and 0 / 0 gives
    // NaN.
    const glm::vec3 result = Vector3Utilities::Divide(glm::vec3(1.f, -1.f, 0.f), glm::vec3(0.f));
    EXPECT_EQ(result.x, kInf);
    EXPECT_EQ(result.y, -kInf);
    EXPECT_TRUE(std::isnan(result.z));
}

struct ClampCase {
    const char* name;
    glm::vec3 value;
    glm::vec3 min;
    glm::vec3 max;
    glm::vec3 expected;
};

const ClampCase kClampCases[] = {
    {"inside stays", {0.5f, 1.5f, 2.5f}, {0.f, 1.f, 2.f}, {1.f, 2.f, 3.f}, {0.5f, 1.5f, 2.5f}},
    {"below gives min", {-1.f, 0.f, 1.f}, {0.f, 1.f, 2.f}, {1.f, 2.f, 3.f}, {0.f, 1.f, 2.f}},
    {"above gives max", {5.f, 5.f, 5.f}, {0.f, 1.f, 2.f}, {1.f, 2.f, 3.f}, {1.f, 2.f, 3.f}},
    {"on the bounds stays", {0.f, 2.f, 2.f}, {0.f, 1.f, 2.f}, {1.f, 2.f, 3.f}, {0.f, 2.f, 2.f}},
    // min > max: below min gives min, anything else gives max.
    {"min above max", {0.f, 5.f, 20.f}, {3.f, 3.f, 3.f}, {1.f, 1.f, 1.f}, {3.f, 1.f, 1.f}},
};

TEST(Vector3Utilities, ClampTestsMinFirstThenMax) {
    for (const ClampCase& c : kClampCases) {
        SCOPED_TRACE(c.name);
        // In the "min above max" row, x = 0 is below 3 and has to come back as 3 straight away.
        // Raising it to 3 and then cutting it to the maximum would give 1.
        ExpectVectorEq(Vector3Utilities::Clamp(c.value, c.min, c.max), c.expected);
    }
}

TEST(Vector3Utilities, AverageOfArrayListAndMappedList) {
    const std::vector<glm::vec3> list = {{1.f, 2.f, 3.f}, {3.f, 4.f, -3.f}};
    const std::array<glm::vec3, 3> array = {glm::vec3(0.f), glm::vec3(3.f), glm::vec3(6.f, 0.f, 0.f)};
    ExpectVectorEq(Vector3Utilities::Average(list), {2.f, 3.f, 0.f});
    ExpectVectorEq(Vector3Utilities::Average(array), {3.f, 1.f, 1.f});
    // The callback is applied before averaging, so the doubled vectors give twice the plain
    // average of {2, 3, 0}.
    ExpectVectorEq(Vector3Utilities::Average(list, [](const glm::vec3& v) { return v * 2.f; }),
                   {4.f, 6.f, 0.f});
}

// An empty list divides zero by zero, and the NaN reaches the caller. Code that may pass an empty
// list has to check for it, unlike with ListUtilities::Average, which returns 0.
TEST(Vector3Utilities, AverageOfNothingIsNotANumber) {
    const std::vector<glm::vec3> empty;
    for (const glm::vec3& average :
         {Vector3Utilities::Average(empty),
          Vector3Utilities::Average(empty, [](const glm::vec3& v) { return v; })}) {
        EXPECT_TRUE(std::isnan(average.x));
        EXPECT_TRUE(std::isnan(average.y));
        EXPECT_TRUE(std::isnan(average.z));
    }
}

struct ElementCase {
    const char* name;
    glm::vec3 v;
    float max;
    float min;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Vector3Utilities, MaxAndMinElementReplaceOnlyOnStrictComparison) {
    // Comparisons with NaN are false. In {NaN, 1, 2} nothing replaces the starting x, so both
    // results are NaN. In {1, NaN, 2} the NaN is passed over, then 2 > 1 sets the maximum and 1
    // stays the minimum.
    const ElementCase cases[] = {
        {"x largest", {3.f, 1.f, 2.f}, 3.f, 1.f},
        {"z largest", {1.f, 2.f, 3.f}, 3.f, 1.f},
        {"y extreme", {2.f, -4.f, 1.f}, 2.f, -4.f},
        {"all equal", {5.f, 5.f, 5.f}, 5.f, 5.f},
        // A NaN in x is never replaced; a later NaN never replaces.
        {"NaN first", {kNaN, 1.f, 2.f}, kNaN, kNaN},
        {"NaN later", {1.f, kNaN, 2.f}, 2.f, 1.f},
    };
    for (const ElementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const float max = Vector3Utilities::MaxElement(c.v);
        const float min = Vector3Utilities::MinElement(c.v);
        // NaN isn't equal to itself, so these rows can't use EXPECT_EQ. Testing max is enough to
        // choose the branch, because the row with a NaN maximum has a NaN minimum too.
        if (std::isnan(c.max)) {
            EXPECT_TRUE(std::isnan(max));
            EXPECT_TRUE(std::isnan(min));
        } else {
            EXPECT_EQ(max, c.max);
            EXPECT_EQ(min, c.min);
        }
    }
}

TEST(Vector3Utilities, MaxAndMinElementKeepTheEarlierOfEqualZeros) {
    // 0 > -0 is false, so the -0 in x stays the maximum. In the same way -0 < 0 is false below,
    // and the +0 stays the minimum.
    EXPECT_TRUE(std::signbit(Vector3Utilities::MaxElement(glm::vec3(-0.f, 0.f, -1.f))));
    EXPECT_FALSE(std::signbit(Vector3Utilities::MinElement(glm::vec3(0.f, -0.f, 1.f))));
}

TEST(Vector3Utilities, RandomRangeDrawsXThenYThenZFromTheGivenGenerator) {
    const glm::vec3 min(0.f, 10.f, -5.f);
    const glm::vec3 max(1.f, 20.f, -4.f);
    Engine::Random random(5);
    Engine::Random twin(5);
    for (int i = 0; i < 20; ++i) {
        const glm::vec3 drawn = Vector3Utilities::RandomRange(random, min, max);
        // Separate statements fix the order of the draws. As arguments of one constructor call in
        // round brackets, they could be evaluated in any order.
        const float x = twin.Range(min.x, max.x);
        const float y = twin.Range(min.y, max.y);
        const float z = twin.Range(min.z, max.z);
        EXPECT_EQ(drawn, glm::vec3(x, y, z));
    }

    // Both generators carry on from the first loop, so this part also fails if an earlier call
    // drew more or fewer than three numbers.
    for (int i = 0; i < 20; ++i) {
        // With scalar bounds each component still gets its own draw, rather than one number used
        // three times.
        const glm::vec3 drawn = Vector3Utilities::RandomRange(random, -2.f, 3.f);
        const float x = twin.Range(-2.f, 3.f);
        const float y = twin.Range(-2.f, 3.f);
        const float z = twin.Range(-2.f, 3.f);
        EXPECT_EQ(drawn, glm::vec3(x, y, z));
    }
}

TEST(Vector3Utilities, RandomRangeStaysInsideTheBoundsAndSpreadsOverThem) {
    Engine::Random random(13);
    const glm::vec3 min(-1.f, 0.f, 100.f);
    // The y bounds are equal, so y has to be exactly 0, and z lies far from zero to catch mixed-up
    // components.
    const glm::vec3 max(1.f, 0.f, 200.f);
    // The trackers start at the opposite infinities, so the first draw replaces both.
    float lowestX = kInf;
    float highestX = -kInf;
    for (int i = 0; i < 2000; ++i) {
        const glm::vec3 v = Vector3Utilities::RandomRange(random, min, max);
        // Fatal, so a broken range stops at the first bad draw instead of reporting up to 2000.
        // Both bounds count as inside.
        ASSERT_GE(v.x, min.x);
        ASSERT_LE(v.x, max.x);
        ASSERT_EQ(v.y, 0.f);
        ASSERT_GE(v.z, min.z);
        ASSERT_LE(v.z, max.z);
        lowestX = std::fmin(lowestX, v.x);
        highestX = std::fmax(highestX, v.x);
    }
    // x covers a width of 2, and the last 0.05 at either end is 2.5 percent of it. An even spread
    // puts about 50 of the 2000 draws there.
    EXPECT_LT(lowestX, -0.95f);
    EXPECT_GT(highestX, 0.95f);
}

} // namespace
