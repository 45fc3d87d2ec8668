// The hub's level hooks (the level clock, the level events) and the policy that decides after each
// level pass between the one-time store review and an interstitial, plus the ad facade.
#include "ads/AdService.h"
#include "ads/NoConnectionWindow.h"
#include "ads/StoreReview.h"
#include "analytics/Analytics.h"
#include "analytics/StoreItem.h"
#include "platform/core/Runtime.h"
#include "service/SystemService.h"
#include "sound/SoundManager.h"

#include <fmt/format.h>

namespace Quelt::HyperCasual {

// Closes the measuring window that ran since the previous level start and opens a new one. With
// levelTime at 30 s and levelFrames at 1800, the average handed on is 30 * 1000 / 1800 = 16.67 ms,
// about 60 fps. The level end and fail hooks only read the two counters, so the window goes on
// running through them.
void SystemService::OnLevelStart(bool sendEvent) {
    // Without a counted frame there is no average to decide from (a threshold of 0 or less).
    if (levelTime >= resolutionSettings.resolutionUpdateTimeThreshold && levelFrames > 0) {
        const double avgFrameTime =
            static_cast<double>(levelTime) * 1000.0 / static_cast<double>(levelFrames);
        // The false allows a step up as well as down. The counters may be cleared only after this
        // block, because the average and the log line both read them.
        TryChangeResolution(avgFrameTime, false);
        Runtime().Log().Info(
            fmt::format("LevelStart: t={:.3f} avgFrameTime={:.2f}", levelTime, avgFrameTime));
    }
    levelTime = 0.f;
    levelFrames = 0;
    if (sendEvent && analytics) {
        analytics->AddEvent(Analytics::EventType::LevelStart,
                            {Analytics::Param(std::string("total_play_time"), saveData.totalPlayTime)});
    }
    // TryChangeResolution saves by itself only when it applies a new resolution. This call also
    // stores the frame-rate estimate and the previous-configuration fields it updated without a
    // change.
    Save();
}

// Shared body of the four end and fail hooks. The log line is written in every case; sendEvent and
// a missing analytics object hold back only the event.
void SystemService::LevelEndEvent(const char* logPrefix, bool sendEvent,
                                  std::optional<std::string> customName) {
    // A level that ends before its first frame has no average: it is reported as 0, never as NaN.
    const double avgFrameTimeMs =
        levelFrames > 0 ? static_cast<double>(levelTime) * 1000.0 / static_cast<double>(levelFrames) : 0.0;
    Runtime().Log().Info(fmt::format("{}{:.3f} avgFrameTime={:.2f}", logPrefix, levelTime, avgFrameTimeMs));
    if (!sendEvent || !analytics) {
        return;
    }
    // The event carries seconds per frame while the log line above uses milliseconds: 30 s over
    // 1800 frames is logged as 16.67 and sent as about 0.0167.
    const float secondsPerFrame = levelFrames > 0 ? levelTime / static_cast<float>(levelFrames) : 0.f;
    std::vector<Analytics::Param> parameters{
        Analytics::Param(std::string("level_time"), static_cast<double>(levelTime)),
        Analytics::Param(std::string("avg_frame_time"), static_cast<double>(secondsPerFrame)),
        Analytics::Param(std::string("total_play_time"), saveData.totalPlayTime),
    };
    // A given name sends a custom event, no name the built-in LevelEnd type. The three parameters
    // are the same either way.
    if (customName) {
        analytics->AddEvent(std::move(customName), std::move(parameters));
    } else {
        analytics->AddEvent(Analytics::EventType::LevelEnd, std::move(parameters));
    }
}

void SystemService::OnLevelEnd(bool sendEvent) {
    LevelEndEvent("LevelEnd: t=", sendEvent, std::nullopt);
}
// Logs the same text as OnLevelEnd, so only the event name tells the two apart.
void SystemService::OnPastLevelEnd(bool sendEvent) {
    LevelEndEvent("LevelEnd: t=", sendEvent, std::string("qe_past_level_end"));
}
void SystemService::OnLevelFail(bool sendEvent) {
    LevelEndEvent("LevelFail: t=", sendEvent, std::string("qe_level_fail"));
}
void SystemService::OnPastLevelFail(bool sendEvent) {
    LevelEndEvent("LevelFail: t=", sendEvent, std::string("qe_past_level_fail"));
}

// Runs as a chain in which a step can end the pass: connection window, review, interval check,
// then the ad. The result flag is cleared first, so each early exit leaves lastInterstitialShown
// false.
Engine::Routine SystemService::CoTryShowInterstitial(float interval, std::optional<std::string> placement) {
    lastInterstitialShown = false;
    if (NoConnectionWindow* window = noConnectionWindow.Get()) {
        co_await window->CoTryShow();
    }
    // The review takes the place of the interstitial for this pass. interstitialTimer is left
    // alone, so the next pass can show an ad if the interval has been reached.
    if (!saveData.reviewRequested &&
        saveData.totalPlayTime >= static_cast<double>(reviewRequestTimeInSeconds)) {
        Runtime().Log().Info(
            fmt::format("StoreReview: {} >= {}", saveData.totalPlayTime, reviewRequestTimeInSeconds));
        co_await StoreReview::CoRequestReview(Runtime());
        if (analytics) {
            analytics->AddEvent(std::string("qe_store_review"), {});
        }
        // Marked only after the request has finished, whatever came of it, and saved at once so
        // that later passes skip this branch.
        saveData.reviewRequested = true;
        Save();
        co_return;
    }
    // A timer equal to the interval goes on to the ad; only a smaller one ends the pass here.
    if (interstitialTimer < interval) {
        co_return;
    }
    // With false the music fades out over half a second, while sound effects are cut at once.
    if (Quelt::SoundManager* sound = soundManager.Get()) {
        sound->StopAll(false);
    }
    AdService* ads = adService.Get();
    if (!ads) {
        co_return;
    }
    co_await ads->CoShowInterstitial(std::move(placement));
    // The reference is looked up again because the service may have gone while the routine was
    // suspended. The timer restarts only for an ad that was shown, so a failed attempt does not
    // cost the player's next pass a full interval.
    if (adService && adService->LastAdShown()) {
        interstitialTimer = 0.f;
        lastInterstitialShown = true;
    }
}

Engine::Routine SystemService::CoShowRewarded() {
    if (AdService* ads = adService.Get()) {
        co_await ads->CoShowRewarded();
    }
}

void SystemService::LoadRewarded() {
    if (AdService* ads = adService.Get()) {
        ads->LoadRewarded();
    }
}

void SystemService::OnPurchase(const StoreItem& item) {
    if (analytics) {
        analytics->AddPurchaseEvent(item);
    }
}

// This and the queries below answer false when there is no ad service, so callers need no check of
// their own.
bool SystemService::LastRewardedReceived() const {
    const AdService* ads = adService.Get();
    return ads && ads->LastRewardedReceived();
}
bool SystemService::RewardedReady() const {
    const AdService* ads = adService.Get();
    return ads && ads->RewardedReady();
}
bool SystemService::InterstitialReady() const {
    const AdService* ads = adService.Get();
    return ads && ads->InterstitialReady();
}
bool SystemService::AdPlaying() const {
    const AdService* ads = adService.Get();
    return ads && ads->Playing();
}
void SystemService::HideBanner() {
    if (AdService* ads = adService.Get()) {
        ads->HideBanner();
    }
}
void SystemService::ShowMediationDebugger() {
    if (AdService* ads = adService.Get()) {
        ads->ShowMediationDebugger();
    }
}
void SystemService::ShowCreativeDebugger() {
    if (AdService* ads = adService.Get()) {
        ads->ShowCreativeDebugger();
    }
}

// Skips the play-time condition and leaves reviewRequested as it is, so the regular one-time
// request stays due.
void SystemService::RequestInAppReviewForDebug() {
    StartRoutine(StoreReview::CoRequestReview(Runtime()));
}

} // namespace Quelt::HyperCasual
