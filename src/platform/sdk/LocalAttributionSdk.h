#pragma once

#include "platform/sdk/AnswerClock.h"
#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/BatchWriter.h"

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

struct LocalAttributionSettings {
    /// The store, normally `<data folder>/attribution.sqlite` (LocalAttributionSdk::kStoreFileName).
    /// Empty: an in-memory store, so every run is a new install.
    std::string storePath{};
    /// Seconds of the runtime's real time (the frame times the host reports) from Start to the
    /// attribution callback.
    double attributionDelaySeconds = 3.0;
    BatchWriterSettings writer{};
    /// Below this much free space on the store's disk, new records are dropped (counted, and
    /// reported once per spell) instead of stored: the player's progress needs the room more.
    std::uint64_t minFreeDiskBytes = 128 * 1024;
    /// WallTime: the attribution is reported in the first frame after the delay in which the
    /// install has been read on the writer thread. GameTime: in the frame the delay ends; the main
    /// thread waits for the read then, up to `readWaitSeconds` of wall time (past it, a warning is
    /// logged and the report comes in the first frame after the read).
    AnswerClock answerClock = AnswerClock::WallTime;
    double readWaitSeconds = 10.0;
};

/// The attribution SDK of this machine. Every call (start, token events, ad revenue, consent
/// re-checks) is recorded in its SQLite store, table `calls`, by a writer thread, so no call waits
/// for the disk. The store also keeps the install (table `install`: a random device id made at the
/// first start, and the tracker token); after Start and the configured delay, the attribution of
/// that install is reported through the configuration's callback on the main thread: an organic
/// install (network and tracker name "Organic", the tracker token, no campaign and no cost data),
/// the same on every run of the same store.
///
/// Misuse is recorded and warned about, never refused: a start without an app token, calls before
/// the start, events without a token. A store that cannot be opened is reported as an error; the
/// calls are then not recorded and the attribution uses an id made for this run only.
///
/// Owned by the runtime (`runtime.AddSystem<Sdk::LocalAttributionSdk>(runtime.Log(),
/// runtime.Dispatcher(), runtime.Time(), settings)`): it checks the delay in its EventSystem phase
/// every frame. `log`, `dispatcher` and `time` must outlive it. Main thread only.
class LocalAttributionSdk final : public AttributionSdk {
public:
    static constexpr std::string_view kStoreFileName = "attribution.sqlite";

    LocalAttributionSdk(Engine::Log& log, Engine::Dispatcher& dispatcher, const Engine::Time& time,
                        LocalAttributionSettings settings = {});
    ~LocalAttributionSdk() override;
    LocalAttributionSdk(const LocalAttributionSdk&) = delete;
    LocalAttributionSdk& operator=(const LocalAttributionSdk&) = delete;

    void Start(AttributionConfig config) override;
    void TrackEvent(const AttributionEvent& event) override;
    void TrackAdRevenue(const AdRevenueRecord& adRevenue) override;
    void CheckForNewAttStatus() override;

    /// Reports the attribution once it is due and the install has been read.
    void EventSystem() override;
    /// Records what is pending and stops the writer (the runtime's quit).
    void Shutdown() override;

    /// Blocks until every call so far is recorded and, after a start, the install has been read
    /// (tests and tools). False when something could not be recorded.
    bool Flush();
    /// This install's attribution once the store has been read after Start; empty before.
    std::optional<AttributionRecord> InstallAttribution() const;
    /// Whether the callback has been called in this run.
    bool AttributionReported() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Sdk
