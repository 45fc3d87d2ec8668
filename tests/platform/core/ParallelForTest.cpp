/*
 * Checks ParallelFor through atomics that its jobs update: one test counts the runs per job index
 * over several job and thread counts, the other lets a job throw and looks at what the caller
 * finds afterwards.
 */
#include "platform/core/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

struct Split {
    std::size_t count;
    std::size_t threads;
};

class ParallelForSplitTest : public ::testing::TestWithParam<Split> {};

TEST_P(ParallelForSplitTest, RunsEveryJobExactlyOnce) {
    const Split split = GetParam();
    // One counter per index, so a job run twice shows as 2 and a skipped one as 0; in a single
    // total the two could cancel out.
    std::vector<std::atomic<int>> runs(split.count);
    Engine::ParallelFor(split.count, split.threads, [&](std::size_t i) { ++runs[i]; });
    for (std::size_t i = 0; i < split.count; ++i) {
        EXPECT_EQ(runs[i].load(), 1) << "job " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Splits, ParallelForSplitTest,
                         ::testing::Values(Split{0, 4}, Split{1, 4}, Split{7, 1}, Split{3, 8},
                                           Split{100, 4}));

TEST(ParallelFor, AJobsExceptionReachesTheCallerAfterTheOthersStopped) {
    std::atomic<int> running{0};
    std::atomic<int> finished{0};
    EXPECT_THROW(Engine::ParallelFor(50, 4,
                                     [&](std::size_t i) {
                                         ++running;
                                         if (i == 3) {
                                             // The throwing job leaves here, so it must take
                                             // itself off the count first, or running would end at
                                             // 1.
                                             --running;
                                             throw std::runtime_error("job 3 failed");
                                         }
                                         ++finished;
                                         --running;
                                     }),
                 std::runtime_error);
    EXPECT_EQ(running.load(), 0); // none still at work when the caller hears of it
    EXPECT_LT(finished.load(), 50);
}

} // namespace
