#pragma once

#include "platform/sdk/AnalyticsSdk.h"
#include "platform/sdk/AnswerClock.h"
#include "platform/sdk/BatchWriter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {
class Dispatcher;
class Log;
class Time;
} // namespace Engine

namespace Sdk {

struct LocalAnalyticsSettings {
    /// The store, normally `<data folder>/analytics.sqlite` (see LocalAnalyticsSdk::kStoreFileName).
    /// Empty: an in-memory store that lives as long as the SDK object.
    std::string storePath{};
    /// How the writer thread batches its commits.
    BatchWriterSettings writer{};
    /// Below this much free space on the store's disk, new records are dropped (counted, and
    /// reported once per spell) instead of stored: the player's progress needs the room more.
    std::uint64_t minFreeDiskBytes = 128 * 1024;
    /// When set, the dependency check reports this status instead of the store's (the store still
    /// opens and keeps what is logged directly): a failure status plays a device whose analytics SDK
    /// is unavailable, so that the game's handling of it can be seen.
    std::optional<DependencyStatus> reportedStatus{};
    /// When the dependency check answers: once the store has opened (WallTime), or `checkSeconds`
    /// of the runtime's clock after the request (GameTime; needs the constructor that takes the
    /// runtime's Time).
    AnswerClock answerClock = AnswerClock::WallTime;
    double checkSeconds = 0.25;
    /// Longest wall time the main thread waits for the store to open when an answer is due on game
    /// time; past it, a warning is logged and the answer comes in the first frame after the open.
    double openWaitSeconds = 10.0;
};

/// The analytics SDK of this machine: every event and user-property change is kept in an SQLite
/// store (see LocalAnalyticsStore for the reader and the tables), stamped with the wall-clock time
/// and the session (one per SDK object, that is one per run).
///
/// The main thread never waits for the disk: LogEvent and SetUserProperty hand their record to a
/// writer thread, which commits in batches, at the latest one interval (20 ms) after a record
/// arrived (the first after a quiet spell at once), and everything at Shutdown. A kill loses the
/// records not yet committed: measured over 20 kills of a program that logs an event every 200 us,
/// the oldest lost event was at most 43 ms old (14 ms on average); commits are whole and in order,
/// so what survives is every record up to a point. The store is opened (created or migrated) on the
/// writer thread with the first call of any kind; the dependency check reports how that went:
/// Available, or a failure status with an error line naming the file and the reason, after which
/// events are dropped (and counted; the count is logged at Shutdown). A store is never deleted or
/// rewritten to make it usable.
///
/// The check answers as the settings' answer clock says: on wall time through the dispatcher, or on
/// game time in the SDK's EventSystem phase. At quit, AnswerPendingChecks answers a check that is
/// still waiting, so that the events held back for it can be stored before Shutdown.
///
/// Owned by the runtime (add it with `runtime.AddSystem<Sdk::LocalAnalyticsSdk>(runtime.Log(),
/// runtime.Dispatcher(), runtime.Time(), settings)`); `log`, `dispatcher` and `time` must outlive
/// it, and the dispatcher's posted work must run while `log` lives. Main thread only.
class LocalAnalyticsSdk final : public AnalyticsSdk {
public:
    static constexpr std::string_view kStoreFileName = "analytics.sqlite";

    LocalAnalyticsSdk(Engine::Log& log, Engine::Dispatcher& dispatcher, LocalAnalyticsSettings settings = {});
    /// With the runtime's clock, which a game-time answer clock needs.
    LocalAnalyticsSdk(Engine::Log& log, Engine::Dispatcher& dispatcher, const Engine::Time& time,
                      LocalAnalyticsSettings settings);
    ~LocalAnalyticsSdk() override;
    LocalAnalyticsSdk(const LocalAnalyticsSdk&) = delete;
    LocalAnalyticsSdk& operator=(const LocalAnalyticsSdk&) = delete;

    void CheckAndFixDependenciesAsync(CheckCompletion completion) override;
    bool AnswerPendingChecks(double timeoutSeconds) override;
    /// Answers the checks that are due on game time.
    void EventSystem() override;
    void LogEvent(std::string_view name) override;
    void LogEvent(std::string_view name, Parameters parameters) override;
    void SetUserProperty(std::string_view name, std::string_view value) override;

    /// Commits everything pending and stops the writer (the runtime's quit). Later calls are dropped.
    void Shutdown() override;

    /// Blocks until every record logged so far is committed (tools, tests and benchmarks; the game
    /// never needs it). False when some of them could not be stored.
    bool Flush();

    /// This run's session id in the store; empty until the store is open (or when it failed).
    std::optional<std::int64_t> SessionId() const;
    const std::string& StorePath() const;
    /// Records handed over, committed, dropped and refused so far.
    BatchWriterCounts Counts() const;
    /// Whether the store was tried and could not be used, so that nothing of this run is kept.
    bool StoreUnusable() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Sdk
