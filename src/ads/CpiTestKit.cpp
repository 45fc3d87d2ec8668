/*
 * Keeps a persistent play record and reports level starts and ends to attribution and analytics
 * until both are handed over. StartKit is the only way into the started state: Start, the level
 * hooks and ReleaseInnerServices all go through it, so whichever comes first loads the record.
 * After a hand-over both references are empty, and the null checks then skip the reporting while
 * counting and saving go on.
 */
#include "ads/CpiTestKit.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/SettingsStore.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace Quelt::HyperCasual {

void CpiTestKit::Start() {
    StartKit();
}

void CpiTestKit::StartKit() {
    // Released also returns here, so a Start that comes after the hand-over cannot create a second
    // Analytics.
    if (state != State::NotStarted) {
        return;
    }
    Engine::Runtime& runtime = Runtime();
    const std::string stored = runtime.SettingsStore().GetString(SaveDataKey);
    if (!stored.empty()) {
        runtime.Log().Info(stored);
        SaveData loaded;
        if (Engine::Result<void> read = Engine::Json::Read(stored, loaded); read) {
            if (loaded.levelIndex < 0) {
                runtime.Log().Warning("CpiTestKit: the stored level index " +
                                      std::to_string(loaded.levelIndex) + " is negative; counting from 0");
                loaded.levelIndex = 0;
            }
            // Assigned only after a successful read; a failed one leaves saveData empty and so
            // takes the new-record path below.
            saveData = loaded;
        } else {
            runtime.Log().Error("CpiTestKit: the record under " + std::string(SaveDataKey) +
                                " cannot be read (" + read.ErrorMessage() + "); a new record replaces it");
        }
    }
    // Must be read before emplace, after which saveData has a value in either case and Initialize
    // could not be told that the record is new.
    const bool loaded = saveData.has_value();
    if (!loaded) {
        saveData.emplace();
        Save();
    }
    // Set before the wrapper check, so a kit without a wrapper still counts and saves.
    state = State::Ready;

    AdjustWrapper* wrapper = adjust.Get();
    if (wrapper == nullptr) {
        runtime.Log().Error(
            "CpiTestKit: no AdjustWrapper is set on the kit; analytics and attribution are off");
        return;
    }
    analytics = std::make_unique<Analytics>(*wrapper);
    analytics->Initialize(!loaded);
    wrapper->ManualStart();
}

void CpiTestKit::Save() {
    if (!saveData) {
        return;
    }
    Engine::SettingsStore& store = Runtime().SettingsStore();
    store.SetString(SaveDataKey, Engine::Json::Write(*saveData));
    (void)store.Save(); // a failed flush is logged by the store and retried by the next save
}

void CpiTestKit::Update() {
    const Engine::Time& clock = Runtime().Time();
    if (saveData) {
        saveData->totalPlayTime +=
            static_cast<double>(std::min(clock.UnscaledDeltaTime(), clock.MaximumDeltaTime()));
    }
    if (AdjustWrapper* wrapper = adjust.Get()) {
        wrapper->ManualUpdate();
    }
    if (analytics) {
        analytics->ManualUpdate();
    }
}

void CpiTestKit::OnApplicationPause(bool paused) {
    (void)paused; // paused and resumed alike: keep the record
    Save();
}

void CpiTestKit::ReleaseInnerServices(std::unique_ptr<Analytics>& analyticsOut,
                                      Engine::Ref<AdjustWrapper>& adjustOut) {
    StartKit();
    adjustOut = adjust;
    analyticsOut = std::move(analytics);
    adjust.Reset();
    analytics.reset();
    state = State::Released;
}

void CpiTestKit::OnLevelStart() {
    // Every path through StartKit leaves saveData filled, which the dereferences below rely on.
    StartKit();
    if (AdjustWrapper* wrapper = adjust.Get()) {
        wrapper->OnLevelStart();
    }
    if (analytics) {
        analytics->AddEvent(Analytics::EventType::LevelStart,
                            {Analytics::Param("level_index", saveData->levelIndex),
                             Analytics::Param("total_play_time", saveData->totalPlayTime)});
    }
    Save();
}

void CpiTestKit::OnLevelEnd(bool justLooped) {
    StartKit();
    if (AdjustWrapper* wrapper = adjust.Get()) {
        wrapper->OnLevelEnd(justLooped);
    }
    if (analytics) {
        analytics->AddEvent(Analytics::EventType::LevelEnd,
                            {Analytics::Param("level_index", saveData->levelIndex),
                             Analytics::Param("total_play_time", saveData->totalPlayTime)});
    }
    // The first level end reports index 0 and stores 1; at 2147483647 the index stays put.
    if (saveData->levelIndex < std::numeric_limits<std::int32_t>::max()) {
        saveData->levelIndex += 1; // never wraps
    }
    Save();
}

} // namespace Quelt::HyperCasual
