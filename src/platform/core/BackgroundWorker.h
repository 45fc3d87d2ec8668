#pragma once

#include "platform/core/Result.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Engine {

/// One thread that runs jobs in the order they were posted, started by the first Post. Destroying
/// it lets the running job finish, then abandons the jobs still queued (their `abandon` runs on the
/// destroying thread), so whoever waits on one always hears back. Declare it after everything its
/// jobs use, so that it stops first.
class BackgroundWorker {
public:
    struct Job {
        std::function<void()> run;
        std::function<void()> abandon;
    };

    BackgroundWorker() = default;
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    /// Queues the job. When the thread cannot be started the job is not taken and the error says
    /// why; the caller then runs it itself.
    Result<void> Post(Job job);

    /// Jobs queued or running now.
    std::size_t Pending() const;

private:
    void Loop();

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::size_t running = 0;
    bool stopping = false;
    std::thread thread;
};

} // namespace Engine
