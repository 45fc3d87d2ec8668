#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace App {

/// What `mosquito report` shows, gathered from the stores of one data folder (analytics events, the
/// attribution calls, the settings store's save record and the engine log). Only read: no store is
/// created, changed or repaired. Figures are exact; the page decides how to plot them.
struct ReportData {
    /// How one store could be read. A missing or empty store is not a failure of the report.
    struct StoreState {
        enum class Kind { Read, Missing, Empty, Damaged };
        std::string file;
        Kind kind = Kind::Missing;
        /// Why it is missing, empty or damaged (names the file); empty when read.
        std::string message;
    };

    /// The resolution configuration: render dpi, anti-aliasing samples, shadow cascades.
    struct Resolution {
        double dpi = 0.0;
        int msaa = 1;
        bool cascades = false;
    };

    /// One level pass: from a level start to the next one.
    struct Pass {
        enum class Outcome { Open, Completed, Failed };
        std::int64_t session = 0;
        /// Total play time at its level start (seconds, ads not counted).
        double startPlayTime = 0.0;
        Outcome outcome = Outcome::Open;
        /// Game seconds of the level, from its end or fail event.
        std::optional<double> levelTime;
        /// Frames per second over the level (1 / its average frame time).
        std::optional<double> fps;
        /// The configuration in force once the pass's resolution decisions were taken (from the log).
        std::optional<Resolution> resolution;
        /// The name of the level played (from the log's "Main: level N (name) begins"); empty when the
        /// log does not say.
        std::string level;
    };

    /// A resolution change the hub applied. Decisions that kept the configuration leave no trace.
    struct Decision {
        /// The 1-based level pass it was taken in.
        std::int64_t pass = 0;
        double fps = 0.0;
        Resolution from;
        Resolution to;
    };

    /// One point of the ad timeline.
    struct AdMark {
        enum class Kind { BannerPaid, InterstitialShown, RewardedShown, NotReady, Click, LoadFailed };
        Kind kind = Kind::BannerPaid;
        /// Total play time at the mark (seconds). Load failures carry their pass's start.
        double playTime = 0.0;
        /// Revenue in USD for the paid kinds, the retry delay in seconds for a load failure, else 0.
        double value = 0.0;
        /// Consecutive failures, for a load failure.
        int failCount = 0;
        /// "interstitial" or "rewarded" for a load failure, the placement for a click.
        std::string format;
    };

    /// What the save record holds of the resolution scaling and the review.
    struct SaveRecord {
        double totalPlayTime = 0.0;
        bool reviewRequested = false;
        Resolution resolution;
        double prevFps = 0.0;
        double dFpsPerReso = 0.0;
    };

    std::string dataDirectory;
    StoreState analytics;
    StoreState attribution;
    StoreState settings;
    StoreState log;

    // Summary figures.
    std::int64_t events = 0;
    std::int64_t installs = 0;
    std::int64_t sessions = 0;
    std::int64_t levelPasses = 0;
    std::int64_t levelsCompleted = 0;
    std::int64_t levelsFailed = 0;
    /// Seconds of play, ads not counted: the newest of the events' and the save record's figures.
    double totalPlayTime = 0.0;
    std::int64_t interstitialsShown = 0;
    std::int64_t rewardedShown = 0;
    std::int64_t bannerImpressions = 0;
    std::int64_t interstitialsNotReady = 0;
    std::int64_t adClicks = 0;
    std::int64_t loadFailures = 0;
    /// Sum of the paid impressions ("qe_revenue"), USD.
    double revenue = 0.0;
    /// The attribution SDK's ad revenue calls: count and sum, USD.
    std::int64_t attributionRevenueCalls = 0;
    double attributionRevenue = 0.0;
    bool reviewAsked = false;
    /// Total play time when the review was asked (the first "qe_store_review").
    std::optional<double> reviewPlayTime;
    /// Error and exception messages with their counts, most frequent first.
    std::vector<std::pair<std::string, std::int64_t>> errors;
    std::vector<std::pair<std::string, std::int64_t>> exceptions;
    /// Every event name with its count, most frequent first.
    std::vector<std::pair<std::string, std::int64_t>> eventCounts;

    // Series.
    std::vector<Pass> passes;
    std::vector<Decision> decisions;
    std::vector<AdMark> adMarks;
    /// Events per name (in the order of `eventCounts`) and level pass: [name][pass], where pass 0
    /// holds the events before the first level start.
    std::vector<std::vector<std::int32_t>> eventsPerPass;
    std::optional<SaveRecord> saveRecord;

    std::int64_t ErrorEvents() const;
    std::int64_t ExceptionEvents() const;
    /// Per hour of play; empty without play time.
    std::optional<double> InterstitialsPerHour() const;
    std::optional<double> RevenuePerHour() const;
    /// True when any store could not be read because of its content or the file system.
    bool AnyDamaged() const;

    /// Reads the stores of `dataDirectory`. Never fails: what cannot be read is described in the
    /// store's state and left out of the figures.
    static ReportData Gather(const std::string& dataDirectory);
};

} // namespace App
