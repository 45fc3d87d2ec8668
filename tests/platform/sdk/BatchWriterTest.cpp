/*
 * Drives a BatchWriter of ints through batching, retries, a full disk, a store that will not open
 * and stopping, with an in-memory Sink standing for the store. Push hands records to the writer,
 * which passes them in batches to Sink::Commit and its messages to Sink::Report, on its own thread
 * or, when unthreaded, on the caller's. The tests read the sink after Flush or Stop, or poll
 * Sink::Commits while the thread runs. The writer's functions refer to the sink, so it is declared
 * before the writer and outlives it. Long intervals and held opens keep the results independent of
 * timing.
 */
#include "platform/sdk/BatchWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Sdk::BatchWriter;
using Sdk::BatchWriterSettings;

/// What the writer's functions saw, written on the writer thread and read by the test after a Flush or
/// Stop (the writer's lock orders the two).
struct Sink {
    std::mutex mutex;
    std::vector<int> committed;
    // One entry for each commit that succeeded, so its size is also their number.
    std::vector<std::size_t> batchSizes;
    std::vector<std::string> reports;
    // Commits still to fail, counted down by each failure. With failForever set the count runs
    // below zero and no longer matters.
    int failuresLeft = 0;
    bool failForever = false;
    /// Runs on the writer thread inside a failing commit, before it returns its failure.
    std::function<void()> whileFailing;

    // A failing commit returns before it copies anything, so a batch is stored whole or not at
    // all, and a retry cannot leave duplicates in committed.
    Engine::Result<void> Commit(std::vector<int>& batch) {
        std::unique_lock lock(mutex);
        if (failForever || failuresLeft > 0) {
            --failuresLeft;
            if (whileFailing) {
                // The hook may wait for the test's thread and push to the writer, so the sink's
                // lock is let go first; Commits and Report would otherwise block on it. The
                // exchange empties the hook before calling it, so later failures do not run it
                // again.
                lock.unlock();
                std::exchange(whileFailing, nullptr)();
            }
            return Engine::Error{"disk says no"};
        }
        committed.insert(committed.end(), batch.begin(), batch.end());
        batchSizes.push_back(batch.size());
        return {};
    }
    void Report(const std::string& message) {
        std::lock_guard lock(mutex);
        reports.push_back(message);
    }
    std::size_t Commits() {
        std::lock_guard lock(mutex);
        return batchSizes.size();
    }
};

// Unless a test passes its own open function, the store opens at once. The sink is held by
// reference and must outlive the writer.
std::unique_ptr<BatchWriter<int>> MakeWriter(
    Sink& sink, BatchWriterSettings settings, std::function<bool()> open = [] { return true; }) {
    return std::make_unique<BatchWriter<int>>(
        settings, std::move(open), [&sink](std::vector<int>& batch) { return sink.Commit(batch); },
        [&sink](const std::string& message) { sink.Report(message); });
}

// Polls every millisecond and gives up after 10 seconds, so a stuck writer fails the test. The
// time is checked between calls: a condition that blocks is not cut short. The condition may also
// do work, as where a repeated Flush drives the retries.
bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(BatchWriter, FailedCommitsKeepTheirRecordsInFrontAndInOrderUntilTheyGoThrough) {
    Sink sink;
    sink.failuresLeft = 2;
    auto writer = MakeWriter(sink, {.interval = std::chrono::milliseconds(1)});
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(writer->Push(int{i}));
    }
    EXPECT_FALSE(writer->Flush()) << "a flush that meets a failed commit says so";
    for (int i = 50; i < 100; ++i) {
        ASSERT_TRUE(writer->Push(int{i}));
    }
    // One flush may meet the second scripted failure, so flushing repeats until one goes through.
    ASSERT_TRUE(WaitFor([&] { return writer->Flush(); }));
    writer->Stop();

    std::vector<int> expected(100);
    for (int i = 0; i < 100; ++i) {
        expected[static_cast<std::size_t>(i)] = i;
    }
    EXPECT_EQ(sink.committed, expected);
    // One report for each of the two failed commits. The words "tried again" tell the reader of
    // the report that the records are kept.
    ASSERT_EQ(sink.reports.size(), 2u);
    EXPECT_NE(sink.reports[0].find("disk says no"), std::string::npos);
    EXPECT_NE(sink.reports[0].find("tried again"), std::string::npos);
    const Sdk::BatchWriterCounts counts = writer->GetCounts();
    EXPECT_EQ(counts.accepted, 100u);
    // A record counts once, when it goes through, however many attempts it took: 100 accepted, 100
    // committed.
    EXPECT_EQ(counts.committed, 100u);
    EXPECT_EQ(counts.dropped, 0u);
}

TEST(BatchWriter, FailedBatchStaysAheadOfRecordsPushedWhileItWasBeingCommitted) {
    Sink sink;
    sink.failuresLeft = 1;
    auto writer = MakeWriter(sink, {.interval = std::chrono::milliseconds(1)});
    // The newer records arrive while the failing commit runs, so they wait behind the batch when
    // it comes back. The commit may have taken only the first few records: the newer ones come after
    // all ten older ones are in, as a later caller's would.
    std::atomic<bool> olderPushed = false;
    // Runs inside the commit on the writer's thread, so the writer must not hold the lock that
    // Push needs while it commits; otherwise this would deadlock.
    sink.whileFailing = [&] {
        while (!olderPushed.load()) {
            std::this_thread::yield();
        }
        for (int i = 10; i < 20; ++i) {
            ASSERT_TRUE(writer->Push(int{i}));
        }
    };
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(writer->Push(int{i}));
    }
    // Lets the hook go on; until this is set, the failing commit does not return and no flush can
    // finish.
    olderPushed = true;
    ASSERT_TRUE(WaitFor([&] { return writer->Flush(); }));
    writer->Stop();

    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) {
        expected[static_cast<std::size_t>(i)] = i;
    }
    // Putting the failed batch back behind the newer records would place some of 10 to 19 ahead of
    // the older ones.
    EXPECT_EQ(sink.committed, expected);
    EXPECT_EQ(writer->GetCounts().committed, 20u);
}

TEST(BatchWriter, WithoutRoomOnTheDiskNewRecordsAreDroppedCountedAndReportedOncePerSpell) {
    Sink sink;
    std::atomic<bool> room = true;
    // A long interval: after the first record, the writer commits only when a flush asks, so every
    // drop falls inside the flush that is expected to report it, however slowly the pushes come.
    auto writer = MakeWriter(
        sink, {.interval = std::chrono::hours(1), .hasRoom = [&room] { return room.load(); }});
    const auto pushRange = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            ASSERT_TRUE(writer->Push(int{i}));
        }
    };
    pushRange(0, 10);
    // Gets the first ten records stored before the room goes, so none of them can be caught by the
    // drop.
    ASSERT_TRUE(writer->Flush());
    room = false;
    // These pushes still succeed. The room is looked at when the writer commits, so the loss shows
    // in the flush and in the dropped count, not in Push.
    pushRange(10, 20);
    EXPECT_FALSE(writer->Flush()) << "a flush that loses records says so";
    pushRange(20, 30);
    // A second loss in the same spell: the flush fails again, but no new report is made, which the
    // count of two reports below confirms.
    EXPECT_FALSE(writer->Flush());
    room = true;
    pushRange(30, 40);
    ASSERT_TRUE(writer->Flush());
    writer->Stop();

    std::vector<int> expected;
    for (int i = 0; i < 40; ++i) {
        if (i < 10 || i >= 30) {
            expected.push_back(i);
        }
    }
    EXPECT_EQ(sink.committed, expected);
    const Sdk::BatchWriterCounts counts = writer->GetCounts();
    // Records 10 to 29 are dropped for good, not kept for when there is room: 40 pushed, 20
    // dropped, 20 committed.
    EXPECT_EQ(counts.dropped, 20u);
    EXPECT_EQ(counts.committed, 20u);
    ASSERT_EQ(sink.reports.size(), 2u) << "one report when the room runs out, one when it is back";
    EXPECT_NE(sink.reports[0].find("nearly full"), std::string::npos) << sink.reports[0];
    EXPECT_NE(sink.reports[1].find("room on the disk again"), std::string::npos) << sink.reports[1];
}

TEST(BatchWriter, RecordsWithinAnIntervalShareOneCommitAndStopCommitsTheRest) {
    Sink sink;
    auto writer = MakeWriter(sink, {.interval = std::chrono::hours(1)});
    ASSERT_TRUE(writer->Push(0));
    // Waiting here keeps record 0 alone in its batch. Without it, some of the next records could
    // join the first commit, and the sizes checked below would vary.
    ASSERT_TRUE(WaitFor([&] { return sink.Commits() == 1; }))
        << "the first record after a quiet spell goes at once";
    for (int i = 1; i <= 50; ++i) {
        ASSERT_TRUE(writer->Push(int{i}));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sink.Commits(), 1u) << "records within the interval wait for the next commit";
    writer->Stop();
    // After Stop the writer's thread no longer commits, so the list can be read without the sink's
    // lock.
    EXPECT_EQ(sink.batchSizes, (std::vector<std::size_t>{1, 50}));
    EXPECT_FALSE(writer->Push(99)) << "a stopped writer refuses records";
    EXPECT_EQ(writer->GetCounts().refused, 1u);
}

TEST(BatchWriter, FullBatchIsCommittedWithoutWaitingForTheInterval) {
    Sink sink;
    auto writer = MakeWriter(sink, {.interval = std::chrono::hours(1), .maxBatch = 10});
    ASSERT_TRUE(writer->Push(0));
    ASSERT_TRUE(WaitFor([&] { return sink.Commits() == 1; }));
    // Ten more records fill a batch exactly. The next interval is an hour away, so a second commit
    // within WaitFor's 10 seconds can come from the full batch alone.
    for (int i = 1; i <= 10; ++i) {
        ASSERT_TRUE(writer->Push(int{i}));
    }
    EXPECT_TRUE(WaitFor([&] { return sink.Commits() == 2; }));
}

TEST(BatchWriter, UnusableStoreDropsWhatWaitsAndRefusesTheRest) {
    Sink sink;
    // Holds the open until both records are pushed, so they are taken while it is still undecided
    // whether the store is usable.
    std::atomic<bool> release{false};
    auto writer = MakeWriter(sink, {}, [&release] {
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    });
    ASSERT_TRUE(writer->Push(1)) << "before the open has finished, records are taken";
    ASSERT_TRUE(writer->Push(2));
    release = true;
    EXPECT_FALSE(writer->Flush());
    // An empty result would mean the open has not finished; here it has finished and failed.
    EXPECT_EQ(writer->OpenResult(), std::optional<bool>(false));
    EXPECT_FALSE(writer->Push(3));
    const Sdk::BatchWriterCounts counts = writer->GetCounts();
    // Accepted records stay counted as accepted when they are dropped later. The third was turned
    // away at Push, so it counts as refused and not as accepted.
    EXPECT_EQ(counts.accepted, 2u);
    EXPECT_EQ(counts.dropped, 2u);
    EXPECT_EQ(counts.refused, 1u);
    EXPECT_TRUE(sink.committed.empty());
}

TEST(BatchWriter, FullQueueRefusesRecordsInsteadOfGrowing) {
    Sink sink;
    std::atomic<bool> release{false};
    // While the open is held nothing leaves the queue, so exactly 10 of the 15 pushes fit and 5
    // are refused, whatever the thread's speed.
    auto writer = MakeWriter(sink, {.maxPending = 10}, [&release] {
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    });
    int accepted = 0;
    for (int i = 0; i < 15; ++i) {
        accepted += writer->Push(int{i}) ? 1 : 0;
    }
    EXPECT_EQ(accepted, 10);
    release = true;
    EXPECT_TRUE(writer->Flush());
    EXPECT_EQ(sink.committed.size(), 10u);
    EXPECT_EQ(writer->GetCounts().refused, 5u);
}

TEST(BatchWriter, StopGivesAFailingStoreOneMoreAttemptAndReportsTheLoss) {
    Sink sink;
    sink.failForever = true;
    auto writer = MakeWriter(sink, {.interval = std::chrono::hours(1)});
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(writer->Push(int{i}));
    }
    writer->Stop();
    EXPECT_EQ(writer->GetCounts().dropped, 5u);
    // Stops the test here if there is no report, since back() on an empty list is undefined.
    ASSERT_FALSE(sink.reports.empty());
    // Checks the last report alone: reports of failed attempts may come before it, and their
    // number depends on how the thread grouped the pushes.
    EXPECT_NE(sink.reports.back().find("5 records are lost"), std::string::npos) << sink.reports.back();
}

// Without a writer thread (the browser build) the calling thread does the writer's work: each Push
// has committed when it returns, and failures are kept and retried by the next call, so the store
// ends with the same records in the same order and the same counts as with the thread.
struct ThreadlessCase {
    const char* name;
    int failures;     // commits that fail before the store recovers
    bool failForever; // the store never recovers
    bool usable;      // the open succeeds
    bool room;        // the disk has room for the store
};

class BatchWriterThreadless : public ::testing::TestWithParam<ThreadlessCase> {};

// What both ways of running must agree on. Batch sizes are left out, since a thread groups records
// that the calling thread commits push by push.
struct Outcome {
    std::vector<int> committed;
    Sdk::BatchWriterCounts counts;
    std::size_t lossReports = 0;
};

Outcome RunScenario(const ThreadlessCase& scenario, bool threaded) {
    Sink sink;
    sink.failuresLeft = scenario.failures;
    sink.failForever = scenario.failForever;
    auto writer = MakeWriter(sink,
                             {.interval = std::chrono::milliseconds(1),
                              .hasRoom = [room = scenario.room] { return room; },
                              .threaded = threaded},
                             [usable = scenario.usable] { return usable; });
    // The open is done before the first record, so that which records an unusable store takes
    // does not depend on the thread's timing.
    writer->Start();
    EXPECT_TRUE(WaitFor([&] { return writer->OpenResult().has_value(); }));
    for (int i = 0; i < 30; ++i) {
        // The result is ignored on purpose: a store that could not be opened refuses records, and
        // the refused count is compared instead.
        writer->Push(int{i});
        // Flushes after records 9, 19 and 29. Five attempts are enough to use up the two scripted
        // failures, and they keep the loop finite for a store that never recovers.
        if (i % 10 == 9) {
            // Retries until the store takes the records (or gives up on a store that never does).
            for (int attempt = 0; attempt < 5 && !writer->Flush(); ++attempt) {
            }
        }
    }
    writer->Stop();
    Outcome outcome{sink.committed, writer->GetCounts(), 0};
    for (const std::string& report : sink.reports) {
        // Counts the reports of lost records and no others, as the number of failed attempts may
        // differ between the two ways of running.
        outcome.lossReports += report.find("are lost") != std::string::npos ? 1 : 0;
    }
    return outcome;
}

TEST_P(BatchWriterThreadless, EndsWithTheSameRecordsAndCountsAsTheThread) {
    const Outcome threaded = RunScenario(GetParam(), true);
    const Outcome here = RunScenario(GetParam(), false);
    EXPECT_EQ(here.committed, threaded.committed);
    EXPECT_EQ(here.counts.accepted, threaded.counts.accepted);
    EXPECT_EQ(here.counts.committed, threaded.counts.committed);
    EXPECT_EQ(here.counts.dropped, threaded.counts.dropped);
    EXPECT_EQ(here.counts.refused, threaded.counts.refused);
    EXPECT_EQ(here.lossReports, threaded.lossReports);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, BatchWriterThreadless,
                         ::testing::Values(ThreadlessCase{"healthy", 0, false, true, true},
                                           ThreadlessCase{"two failed commits", 2, false, true, true},
                                           ThreadlessCase{"store never recovers", 0, true, true, true},
                                           ThreadlessCase{"store cannot be opened", 0, false, false, true},
                                           ThreadlessCase{"disk full", 0, false, true, false}),
                         [](const auto& testCase) {
                             std::string name = testCase.param.name;
                             for (char& c : name) {
                                 // GoogleTest does not take spaces in test names, so "disk full"
                                 // becomes "disk_full".
                                 c = c == ' ' ? '_' : c;
                             }
                             return name;
                         });

TEST(BatchWriterThreadlessOrder, EachPushIsCommittedOnTheCallingThreadBeforeItReturns) {
    Sink sink;
    const std::thread::id caller = std::this_thread::get_id();
    // Needs no lock, because the commits are expected on this same thread. The writer is built
    // here without MakeWriter so that its commit function can note the thread.
    std::vector<std::thread::id> commitThreads;
    auto writer = std::make_unique<BatchWriter<int>>(
        BatchWriterSettings{.interval = std::chrono::hours(1), .threaded = false}, [] { return true; },
        [&](std::vector<int>& batch) {
            commitThreads.push_back(std::this_thread::get_id());
            return sink.Commit(batch);
        },
        [&sink](const std::string& message) { sink.Report(message); });
    sink.failuresLeft = 1;
    // Push says that the record was accepted, not that it was stored: it is true although this
    // commit fails.
    ASSERT_TRUE(writer->Push(1));
    EXPECT_TRUE(sink.committed.empty()) << "the failed commit keeps its record";
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_NE(sink.reports[0].find("kept and tried again"), std::string::npos) << sink.reports[0];
    ASSERT_TRUE(writer->Push(2));
    EXPECT_EQ(sink.committed, (std::vector<int>{1, 2})) << "the kept record goes first, before the interval";
    // Two commit calls in all, the failed one and the one that took both records together, each
    // made on the calling thread.
    EXPECT_EQ(commitThreads, std::vector<std::thread::id>(2, caller));
    EXPECT_EQ(writer->OpenResult(), std::optional<bool>(true));
    writer->Stop();
    // Stopping ends the writer for good without a thread too.
    EXPECT_FALSE(writer->Push(3));
}

} // namespace
