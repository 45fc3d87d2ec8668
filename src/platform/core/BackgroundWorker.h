#pragma once

#include "platform/core/Result.h"
#include "platform/core/WorkerThreads.h"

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
/// jobs use, so that it stops first. Without a thread (a platform that has none, or asked for) each
/// job runs on the posting thread inside Post, still one after another in the order of posting: a
/// job posted by a running job runs when that one has ended.
class BackgroundWorker {
public:
    struct Job {
        std::function<void()> run;
        std::function<void()> abandon;
    };

    /// `threaded` false runs the jobs on the posting thread instead of a thread of their own.
    explicit BackgroundWorker(bool threaded = WorkerThreads::Available())
        : threaded(threaded) {}
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    /// Queues the job. When the thread cannot be started the job is not taken and the error says
    /// why; the caller then runs it itself. Without a thread the job has run when Post returns
    /// (unless Post was called from a running job).
    Result<void> Post(Job job);

    /// Jobs queued or running now.
    std::size_t Pending() const;

private:
    void Loop();
    void RunHere(Job job);

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::size_t running = 0;
    bool stopping = false;
    const bool threaded;
    bool runningHere = false; // without a thread: a job runs on the posting thread now
    std::thread thread;
};

} // namespace Engine
