#pragma once

#include "analytics/AdjustWrapper.h"
#include "analytics/Analytics.h"
#include "platform/core/Component.h"
#include "platform/core/JsonRecord.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace Quelt::HyperCasual {

/// The kit for install-cost tests: it holds the attribution wrapper (a component of its own object),
/// creates `Analytics` when it starts, keeps a small record of its own (total play time and level
/// index) under SaveDataKey, and offers level hooks that report to both. The system service takes the
/// attribution wrapper and the analytics object over with ReleaseInnerServices; from then on the kit
/// only counts play time and keeps its record.
///
/// Brought into the scene by CpiTestKitLauncher from the template "Quelt/HyperCasual/Prefabs/CpiKit"
/// (RegisterTestKitTemplates). It sits at the scene root, which lives for the whole run (the engine
/// has one scene per run), so it survives everything a level does. The kit needs nothing from the
/// system service: the service calls ReleaseInnerServices and the level hooks, the kit calls no one
/// above it. Main thread only.
class CpiTestKit : public Engine::Component {
public:
    enum class State : std::int32_t { NotStarted = 0, Ready = 1, Released = 2 };

    /// The kit's record, stored as compact JSON: {"totalPlayTime":…,"levelIndex":…}.
    struct SaveData {
        /// Seconds of unscaled play time, each frame's step capped at the engine's maximum.
        double totalPlayTime = 0;
        /// OnLevelEnd calls so far.
        std::int32_t levelIndex = 0;
        ENGINE_JSON_RECORD_INTRUSIVE(SaveData, totalPlayTime, levelIndex)
    };

    static constexpr std::string_view SaveDataKey = "Quelt.HyperCasual.CpiTestKit.SaveData";

    /// The attribution wrapper; set by the template, handed over and cleared at release.
    Engine::Ref<AdjustWrapper> adjust;

    /// Starts the kit if it has not started, hands out the analytics object and the attribution
    /// wrapper (the caller owns the analytics object from now on), and clears the kit's own references.
    void ReleaseInnerServices(std::unique_ptr<Analytics>& analyticsOut,
                              Engine::Ref<AdjustWrapper>& adjustOut);
    /// Level start: the attribution wrapper's level-start event and a LevelStart analytics event
    /// ("level_index", "total_play_time"), then a save.
    void OnLevelStart();
    /// Level end: the attribution wrapper's level-end (and loop) events and a LevelEnd analytics event
    /// with the level index before it is raised by one, then a save.
    void OnLevelEnd(bool justLooped);

    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

    State KitState() const { return state; }
    /// The record; empty only before the kit has started.
    const std::optional<SaveData>& KitSaveData() const { return saveData; }
    /// The analytics object while the kit holds it; null before start and after release.
    Analytics* KitAnalytics() const { return analytics.get(); }

private:
    void StartKit();
    void Save();

    std::optional<SaveData> saveData;
    State state = State::NotStarted;
    std::unique_ptr<Analytics> analytics;
};

} // namespace Quelt::HyperCasual
