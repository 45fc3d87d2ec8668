#pragma once

#include "ads/AdService.h"
#include "ads/IAdServiceOwner.h"
#include "analytics/AdKeys.h"
#include "analytics/AdjustWrapper.h"
#include "analytics/Analytics.h"
#include "analytics/IFirebaseWrapper.h"
#include "platform/core/Runtime.h"
#include "platform/core/SceneObject.h"
#include "platform/sdk/FakeAttributionSdk.h"
#include "platform/ui/Button.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/TestRuntime.h"

namespace AdsTest {

/// An analytics SDK wrapper that is ready at once and keeps what it is sent.
class RecordingFirebase final : public Quelt::HyperCasual::IFirebaseWrapper {
public:
    bool Initializing() const override { return false; }
    bool Ready() const override { return true; }
    void SendEvent(const Quelt::HyperCasual::Analytics::Event& data) override { events.push_back(data); }
    void SendUserProperty(const Quelt::HyperCasual::Analytics::UserProperty& data) override { (void)data; }

    /// Events with this custom name.
    std::vector<Quelt::HyperCasual::Analytics::Event> Named(const std::string& name) const {
        std::vector<Quelt::HyperCasual::Analytics::Event> found;
        for (const auto& event : events) {
            if (event.CustomName() == name) {
                found.push_back(event);
            }
        }
        return found;
    }
    int Count(const std::string& name) const { return static_cast<int>(Named(name).size()); }

    std::vector<Quelt::HyperCasual::Analytics::Event> events;
};

/// A key provider with the ad unit ids a test chooses (none: the format is off).
struct UnitIds {
    std::optional<std::string> interstitial;
    std::optional<std::string> rewarded;
    std::optional<std::string> banner;
};

class TestAdKeys final : public Quelt::AdKeys {
public:
    explicit TestAdKeys(UnitIds ids)
        : ids(std::move(ids)) {}
    std::optional<std::string> MaxInterstitialAdUnitId() const override { return ids.interstitial; }
    std::optional<std::string> MaxRewardedAdUnitId() const override { return ids.rewarded; }
    std::optional<std::string> MaxBannerAdUnitId() const override { return ids.banner; }

private:
    UnitIds ids;
};

inline const UnitIds kAllFormats{"inter-unit", "rewarded-unit", "banner-unit"};

/// Stands in for the system service: counts the tracking-consent checks it is asked for.
class RecordingOwner final : public Quelt::HyperCasual::IAdServiceOwner {
public:
    void CheckAdjustNewAttStatus() override { ++attStatusChecks; }
    int attStatusChecks = 0;
};

/// Calls the service's ManualUpdate in Update, as the system service does in its frame step.
class ServiceDriver final : public Engine::Component {
public:
    Engine::Ref<Quelt::HyperCasual::AdService> service;
    void Update() override {
        if (service) {
            service->ManualUpdate();
        }
    }
};

/// Analytics with a recording SDK wrapper and the attribution wrapper over a fake attribution SDK,
/// and an ad service on its own object with an emergency button, driven every frame.
struct AdServiceRig {
    explicit AdServiceRig(Testing::TestRuntime& runtime)
        : rt(runtime)
        , attribution(runtime->AddSystem<Sdk::FakeAttributionSdk>())
        , adjust(runtime.Create("Adjust").AddComponent<Quelt::HyperCasual::AdjustWrapper>())
        , analytics(std::make_unique<Quelt::HyperCasual::Analytics>(adjust))
        , firebase(std::make_shared<RecordingFirebase>()) {
        analytics->SetFirebase(firebase);
        Engine::SceneObject& object = runtime.Create("AdService");
        service = &object.AddComponent<Quelt::HyperCasual::AdService>();
        button = &object.CreateChild("EmergencyNextButton").AddComponent<Engine::Button>();
        service->emergencyNextButton = button;
        object.AddComponent<ServiceDriver>().service = service;
    }

    /// Starts CoStart with these units; the caller completes the SDK's initialisation.
    Engine::RoutineHandle Start(const UnitIds& ids) {
        startRoutine = service->StartRoutine(
            service->CoStart(&owner, analytics.get(), std::make_unique<TestAdKeys>(ids)));
        return startRoutine;
    }
    bool Started() const { return !rt->Routines().IsRunning(startRoutine); }

    /// Runs a show routine on the service; Running() tells whether it is still waiting.
    void Run(Engine::Routine routine) { showRoutine = service->StartRoutine(std::move(routine)); }
    bool Running() const { return rt->Routines().IsRunning(showRoutine); }

    bool ButtonShown() const { return button->SceneObject().ActiveSelf(); }

    Testing::TestRuntime& rt;
    Sdk::FakeAttributionSdk& attribution;
    Quelt::HyperCasual::AdjustWrapper& adjust;
    std::unique_ptr<Quelt::HyperCasual::Analytics> analytics;
    std::shared_ptr<RecordingFirebase> firebase;
    RecordingOwner owner;
    Quelt::HyperCasual::AdService* service = nullptr;
    Engine::Button* button = nullptr;
    Engine::RoutineHandle startRoutine;
    Engine::RoutineHandle showRoutine;
};

} // namespace AdsTest
