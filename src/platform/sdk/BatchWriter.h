#pragma once

#include "platform/core/Result.h"
#include "platform/core/WorkerThreads.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Sdk {

struct BatchWriterSettings {
    /// Longest time an accepted record waits for its commit while the writer is healthy. The first
    /// record after a quiet spell is committed at once; the ones that follow within the interval
    /// share the next commit.
    std::chrono::milliseconds interval{20};
    /// A batch of this many records is committed without waiting for the interval.
    std::size_t maxBatch = 16384;
    /// Records held in memory at most (waiting, or kept after a failed commit); more are refused, so
    /// a store that stops accepting writes cannot eat the memory of a long run.
    std::size_t maxPending = std::size_t{1} << 20;
    /// Asked on the writer thread before each commit; false drops the batch instead (the newest
    /// records, counted as dropped and reported once per spell), so that a store stops growing when
    /// the disk runs low and leaves the room to the player's progress. Empty: always room.
    std::function<bool()> hasRoom{};
    /// False: no writer thread; the calling thread opens the store at the first need and commits
    /// each Push at once (see BatchWriter). The browser build has no threads.
    bool threaded = Engine::WorkerThreads::Available();
};

/// What a writer did with the records handed to it.
struct BatchWriterCounts {
    /// Records taken by Push.
    std::uint64_t accepted = 0;
    /// Accepted records that reached the store.
    std::uint64_t committed = 0;
    /// Accepted records given up: the store could not be opened, or the last commit failed.
    std::uint64_t dropped = 0;
    /// Records that Push refused.
    std::uint64_t refused = 0;
};

/// The writer thread of a local store: records are handed over from any thread without touching the
/// disk and committed on the writer thread in batches, one transaction per batch, in the order they
/// were pushed. A failed commit keeps its batch in front of the newer records and tries again after
/// the interval. The writer thread starts with the first Push or Flush; its first work is `open`.
/// Stop (also the destructor) commits what waits and joins the thread.
///
/// Without a writer thread (settings.threaded false) the same work happens on the calling thread:
/// Start opens the store, each Push commits what waits in one transaction before it returns, a
/// failed commit keeps its batch in front and is tried again by the next Push, Flush or Stop; the
/// records reach the store in the same order, and the counts and reports are the same.
template <class Record> class BatchWriter {
public:
    /// Runs once on the writer thread before anything is committed. False: the store is unusable;
    /// every record, waiting or later pushed, is then dropped.
    using OpenFunction = std::function<bool()>;
    /// Commits one batch in one transaction, on the writer thread; an Error leaves the store as it
    /// was before the batch (the function rolls back).
    using CommitFunction = std::function<Engine::Result<void>(std::vector<Record>& batch)>;
    /// Receives the writer's failures as text, on the writer thread.
    using ReportFunction = std::function<void(const std::string& message)>;

    using Counts = BatchWriterCounts;

    BatchWriter(BatchWriterSettings settings, OpenFunction open, CommitFunction commit, ReportFunction report)
        : settings(settings)
        , open(std::move(open))
        , commit(std::move(commit))
        , report(std::move(report)) {}
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;
    ~BatchWriter() { Stop(); }

    /// Starts the writer thread unless it runs (or ran) already. Any thread.
    void Start() {
        std::unique_lock lock(mutex);
        if (!settings.threaded) {
            OpenHere(lock);
            return;
        }
        StartLocked();
    }

    /// Hands a record to the writer. Any thread; never waits for the disk. False when the record is
    /// refused: the store could not be opened, the writer was stopped, or maxPending records wait;
    /// the record is then left to the caller untouched.
    bool Push(Record&& record) {
        std::unique_lock lock(mutex);
        if (stopping || opened == std::optional<bool>(false) || pending.size() >= settings.maxPending) {
            ++counts.refused;
            return false;
        }
        if (!settings.threaded) {
            pending.push_back(std::move(record));
            ++counts.accepted;
            CommitHere(lock);
            return true;
        }
        StartLocked();
        pending.push_back(std::move(record));
        ++counts.accepted;
        // The writer sleeps without a deadline only while nothing waits.
        if (pending.size() == 1 || pending.size() == settings.maxBatch) {
            wake.notify_one();
        }
        return true;
    }

    /// Blocks until every record accepted before the call has been committed or dropped, or until
    /// one commit attempt has failed. True when none of them was dropped and no commit failed.
    bool Flush() {
        std::unique_lock lock(mutex);
        const std::uint64_t target = counts.accepted;
        const std::uint64_t failuresBefore = failedAttempts;
        const std::uint64_t droppedBefore = counts.dropped;
        if (!settings.threaded) {
            CommitHere(lock);
            return failedAttempts == failuresBefore && counts.dropped == droppedBefore &&
                   counts.committed + counts.dropped >= target;
        }
        StartLocked();
        flushRequested = true;
        wake.notify_one();
        changed.wait(lock, [&] {
            return counts.committed + counts.dropped >= target || failedAttempts != failuresBefore ||
                   finished || !started;
        });
        return failedAttempts == failuresBefore && counts.dropped == droppedBefore &&
               counts.committed + counts.dropped >= target;
    }

    /// Commits what waits (one attempt), ends the writer thread and refuses later pushes. Records
    /// that could not be committed are reported as lost. Safe to call more than once.
    void Stop() {
        if (!settings.threaded) {
            std::unique_lock lock(mutex);
            if (!stopping) {
                stopping = true;
                CommitHere(lock);
                finished = true;
            }
            return;
        }
        {
            std::lock_guard lock(mutex);
            if (!pending.empty()) {
                StartLocked();
            }
            stopping = true;
            wake.notify_one();
        }
        if (thread.joinable()) {
            thread.join();
        }
    }

    Counts GetCounts() const {
        std::lock_guard lock(mutex);
        return counts;
    }
    /// Empty until the open has run on the writer thread, then whether it worked.
    std::optional<bool> OpenResult() const {
        std::lock_guard lock(mutex);
        return opened;
    }

private:
    using Clock = std::chrono::steady_clock;

    void StartLocked() {
        if (!started && !stopping) {
            started = true;
            thread = std::thread([this] { Run(); });
        }
    }

    /// Without a thread: runs the open once, on the calling thread.
    void OpenHere(std::unique_lock<std::mutex>& lock) {
        if (started) {
            return;
        }
        started = true;
        lock.unlock();
        const bool usable = open();
        lock.lock();
        opened = usable;
        if (!usable) {
            counts.dropped += pending.size();
            pending.clear();
        }
    }

    /// Without a thread: opens the store if needed and commits every waiting record in one
    /// transaction; a failure is handled as on the thread (kept and tried again, or lost when stopping).
    void CommitHere(std::unique_lock<std::mutex>& lock) {
        OpenHere(lock);
        if (committingHere || pending.empty()) {
            return; // a report or commit that pushes again: its record goes with the next commit
        }
        committingHere = true;
        std::vector<Record> batch;
        batch.swap(pending);
        lock.unlock();
        if (settings.hasRoom && !settings.hasRoom()) {
            DropForRoom(batch.size(), lock);
            committingHere = false;
            return;
        }
        if (lowOnRoom) {
            lowOnRoom = false;
            report("there is room on the disk again; records are stored again");
        }
        Engine::Result<void> result = commit(batch);
        lock.lock();
        if (result) {
            counts.committed += batch.size();
        } else {
            std::string message = KeepFailedBatch(batch, result.ErrorMessage());
            lock.unlock();
            report(message);
            lock.lock();
        }
        committingHere = false;
    }

    /// After a failed commit: counts the attempt and puts the batch back in front of newer records
    /// (or, when stopping, gives it up). Returns the report's text. Called with the lock held.
    std::string KeepFailedBatch(std::vector<Record>& batch, std::string message) {
        ++failedAttempts;
        if (stopping) {
            counts.dropped += batch.size();
            message += "; " + std::to_string(batch.size()) + " records are lost";
            batch.clear();
            return message;
        }
        pending.insert(pending.begin(), std::make_move_iterator(batch.begin()),
                       std::make_move_iterator(batch.end()));
        batch.clear();
        message += "; the batch is kept and tried again";
        if (pending.size() > settings.maxPending) {
            const std::size_t excess = pending.size() - settings.maxPending;
            pending.erase(pending.end() - static_cast<std::ptrdiff_t>(excess), pending.end());
            counts.dropped += excess;
            message += "; " + std::to_string(excess) + " newer records did not fit and are lost";
        }
        return message;
    }

    void Run() {
        const bool usable = open();
        std::unique_lock lock(mutex);
        opened = usable;
        if (!usable) {
            counts.dropped += pending.size();
            pending.clear();
        }
        changed.notify_all();

        std::vector<Record> batch;
        Clock::time_point lastCommit = Clock::now() - settings.interval;
        for (;;) {
            if (pending.empty()) {
                if (stopping) {
                    break;
                }
                wake.wait(lock, [&] { return stopping || !pending.empty(); });
                continue;
            }
            const Clock::time_point due = lastCommit + settings.interval;
            if (!stopping && !flushRequested && pending.size() < settings.maxBatch && Clock::now() < due) {
                wake.wait_until(lock, due, [&] {
                    return stopping || flushRequested || pending.size() >= settings.maxBatch;
                });
                continue;
            }
            flushRequested = false;
            batch.swap(pending);
            lock.unlock();
            if (settings.hasRoom && !settings.hasRoom()) {
                DropForRoom(batch.size(), lock);
                batch.clear();
                continue;
            }
            if (lowOnRoom) {
                lowOnRoom = false;
                report("there is room on the disk again; records are stored again");
            }
            Engine::Result<void> result = commit(batch);
            lock.lock();
            lastCommit = Clock::now();
            if (result) {
                counts.committed += batch.size();
                batch.clear();
            } else {
                std::string message = KeepFailedBatch(batch, result.ErrorMessage());
                lock.unlock();
                report(message);
                lock.lock();
            }
            changed.notify_all();
        }
        finished = true;
        changed.notify_all();
    }

    /// Counts a batch dropped for want of disk space (the lock is not held and is taken back).
    void DropForRoom(std::size_t records, std::unique_lock<std::mutex>& lock) {
        const bool first = !lowOnRoom;
        lowOnRoom = true;
        if (first) {
            report(
                "the disk is nearly full; new records are dropped (and counted) until there is room again");
        }
        lock.lock();
        counts.dropped += records;
        changed.notify_all();
    }

    const BatchWriterSettings settings;
    const OpenFunction open;
    const CommitFunction commit;
    const ReportFunction report;

    mutable std::mutex mutex;
    std::condition_variable wake;    // to the writer: records, a flush, or the stop
    std::condition_variable changed; // from the writer: a commit, a failure, the open, the end
    std::vector<Record> pending;
    Counts counts;
    std::uint64_t failedAttempts = 0;
    std::optional<bool> opened;
    bool started = false;
    bool stopping = false;
    bool flushRequested = false;
    bool finished = false;
    bool lowOnRoom = false; // the committing thread only
    bool committingHere = false;
    std::thread thread; // last: started after everything above exists
};

} // namespace Sdk
