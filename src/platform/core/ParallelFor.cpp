/*
 * Threads draw job indices from one shared counter, so a thread with short jobs simply takes more
 * of them.
 */
#include "platform/core/ParallelFor.h"

#include "platform/core/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine {

void ParallelFor(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& job) {
    // A count of 0 makes this 0, and the serial branch then runs nothing.
    threads = std::min(threads, count);
    if (threads <= 1 || !WorkerThreads::Available()) {
        for (std::size_t i = 0; i < count; ++i) {
            job(i);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::mutex failureGuard;
    std::exception_ptr failure;
    const auto work = [&] {
        // Each thread stops on its first index past the end: 3 jobs on 2 threads leave the counter
        // at 5.
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                job(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureGuard);
                if (!failure) {
                    failure = std::current_exception();
                }
                next = count; // the rest are not started
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        helpers.emplace_back(work);
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    // The joins order the helpers' writes before this read, so it needs no lock.
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace Engine
