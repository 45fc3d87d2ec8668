#include "platform/core/ProcessClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(ProcessClockTest, CountsFromTheProcessStartOnTheWallClock) {
    const std::optional<double> before = Engine::MillisecondsSinceProcessStart();
    ASSERT_TRUE(before.has_value());
    // The test runner has been running for a while, and not for longer than a day.
    EXPECT_GT(*before, 0.0);
    EXPECT_LT(*before, 24.0 * 3600.0 * 1000.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::optional<double> after = Engine::MillisecondsSinceProcessStart();
    ASSERT_TRUE(after.has_value());
    // The start is read again each time; only the present moves.
    EXPECT_GE(*after - *before, 29.0);
    EXPECT_LT(*after - *before, 5000.0);
}

} // namespace
