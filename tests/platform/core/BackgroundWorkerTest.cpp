/*
 * Checks the order and the thread in which BackgroundWorker runs posted jobs, once without a
 * thread of its own and once with one. The jobs record what happened in local variables captured
 * by reference, and the test compares those records after the jobs are done. Without a thread Post
 * itself runs the jobs, so the results can be read as soon as it returns; with one, the test has
 * to wait for Pending to reach 0.
 */
#include "platform/core/BackgroundWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Engine::BackgroundWorker;

// Without a thread (the browser build) the jobs run on the posting thread, in the order a thread
// would run them: a job posted from a running job waits until that one has ended.
TEST(BackgroundWorker, WithoutAThreadJobsRunOnThePostingThreadInPostingOrder) {
    BackgroundWorker worker(false);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::string> steps;
    // Only the first and second jobs add their thread here, which is why two entries are expected
    // at the end.
    std::vector<std::thread::id> threads;
    ASSERT_TRUE(
        worker.Post({.run =
                         [&] {
                             steps.push_back("first begins");
                             threads.push_back(std::this_thread::get_id());
                             // The inner Post has to return before its job runs; run at once, it
                             // would put its step between "first begins" and "first ends".
                             ASSERT_TRUE(worker.Post(
                                 {.run = [&] { steps.push_back("posted by the first"); }, .abandon = {}}));
                             EXPECT_EQ(worker.Pending(), 2u) << "the first one runs and the posted one waits";
                             steps.push_back("first ends");
                         },
                     .abandon = {}}));
    EXPECT_EQ(steps, (std::vector<std::string>{"first begins", "first ends", "posted by the first"}))
        << "Post returned only after the jobs it started were done";
    ASSERT_TRUE(worker.Post({.run =
                                 [&] {
                                     steps.push_back("second");
                                     threads.push_back(std::this_thread::get_id());
                                 },
                             .abandon = {}}));
    EXPECT_EQ(steps.back(), "second");
    EXPECT_EQ(threads, std::vector<std::thread::id>(2, caller));
    EXPECT_EQ(worker.Pending(), 0u);
}

TEST(BackgroundWorker, WithAThreadJobsRunElsewhereInPostingOrder) {
    // Both records are declared outside the block so that they outlive the worker whose jobs write
    // to them.
    std::vector<int> order;
    std::atomic<bool> offCaller{true};
    const std::thread::id caller = std::this_thread::get_id();
    {
        BackgroundWorker worker(true);
        for (int i = 0; i < 20; ++i) {
            // The loop counter is captured by value because a job may run after the loop has moved
            // on.
            ASSERT_TRUE(worker.Post({.run =
                                         [&, i] {
                                             order.push_back(i);
                                             // Once one job has run on the calling thread the flag
                                             // stays false, whatever later jobs find.
                                             offCaller = offCaller && std::this_thread::get_id() != caller;
                                         },
                                     .abandon = {}}));
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The deadline ends this loop if a job gets stuck; the order check below then shows what
        // is missing.
        while (worker.Pending() > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) {
        expected[static_cast<std::size_t>(i)] = i;
    }
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(offCaller);
}

} // namespace
