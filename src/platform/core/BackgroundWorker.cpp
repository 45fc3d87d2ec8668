#include "platform/core/BackgroundWorker.h"

#include <system_error>

namespace Engine {

BackgroundWorker::~BackgroundWorker() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
    // The thread has ended by now, so the queue needs no lock here.
    for (Job& job : jobs) {
        if (job.abandon) {
            job.abandon();
        }
    }
}

Result<void> BackgroundWorker::Post(Job job) {
    if (!threaded) {
        RunHere(std::move(job));
        return {};
    }
    std::unique_lock lock(mutex);
    if (!thread.joinable()) {
        try {
            thread = std::thread([this] { Loop(); });
        } catch (const std::system_error& error) {
            return Error{error.what()};
        }
    }
    jobs.push_back(std::move(job));
    lock.unlock();
    changed.notify_one();
    return {};
}

std::size_t BackgroundWorker::Pending() const {
    std::lock_guard lock(mutex);
    return jobs.size() + running;
}

void BackgroundWorker::RunHere(Job job) {
    std::unique_lock lock(mutex);
    jobs.push_back(std::move(job));
    if (runningHere) {
        return; // the loop of the Post call that runs a job now takes this one in turn
    }
    runningHere = true;
    while (!jobs.empty()) {
        Job next = std::move(jobs.front());
        jobs.pop_front();
        ++running;
        lock.unlock();
        next.run();
        lock.lock();
        --running;
    }
    runningHere = false;
}

void BackgroundWorker::Loop() {
    std::unique_lock lock(mutex);
    while (true) {
        changed.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (stopping) {
            return;
        }
        Job job = std::move(jobs.front());
        jobs.pop_front();
        ++running;
        // Released during the run, so a job may itself call Post or Pending.
        lock.unlock();
        job.run();
        lock.lock();
        --running;
    }
}

} // namespace Engine
