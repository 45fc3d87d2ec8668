/*
 * Checks that a dispatcher runs posted callbacks when asked and in order, and that posting works
 * from several threads at once. One test posts from inside a running callback, the other mixes in
 * callbacks that throw.
 */
#include "platform/core/Dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(Dispatcher, RunsPostedWorkInOrderAndLeavesWorkPostedMeanwhileForTheNextRun) {
    Engine::Dispatcher dispatcher;
    std::vector<int> order;
    dispatcher.Post([&] {
        order.push_back(1);
        dispatcher.Post([&] { order.push_back(3); });
    });
    dispatcher.Post([&] { order.push_back(2); });
    // The return value counts callbacks run. The nested one is queued during this call, so it
    // isn't among the two.
    EXPECT_EQ(dispatcher.RunPending(), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(dispatcher.RunPending(), 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Dispatcher, WorkFromManyThreadsAllArrivesAndAThrowingItemDoesNotStopTheRest) {
    Engine::Dispatcher dispatcher;
    int exceptions = 0;
    dispatcher.SetExceptionHandler([&](std::exception_ptr) { ++exceptions; });
    int ran = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                // The index is captured by value because the callback runs after the loop has
                // moved on.
                dispatcher.Post([&ran, i] {
                    if (i == 500) {
                        throw std::runtime_error("one bad continuation");
                    }
                    ++ran;
                });
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Runs after all the joins and on this thread, so the plain int counters need no locking.
    dispatcher.RunPending();
    // Each of the four threads posts 1000 callbacks, and the one with index 500 throws before it
    // can count.
    EXPECT_EQ(ran, 4 * 999);
    EXPECT_EQ(exceptions, 4);
    EXPECT_TRUE(dispatcher.Empty());
}

} // namespace
