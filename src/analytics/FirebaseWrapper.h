#pragma once

#include "analytics/IFirebaseWrapper.h"
#include "platform/sdk/AnalyticsSdk.h"

#include <memory>
#include <optional>

namespace Engine {
class Log;
class Runtime;
class Time;
} // namespace Engine

namespace Quelt::HyperCasual {

/// The sink through which `Analytics` reaches the analytics SDK. Unless it is a dummy, it starts the
/// SDK's dependency check at construction; `Initializing` is true until the check's completion
/// arrives on the main thread, and `Ready` is true after a successful check. It translates events,
/// parameters and user properties into the SDK's calls, catching and logging whatever the SDK throws.
///
/// States: Dummy (neither flag, for ever), Checking (Initializing), Ready, Failed (neither flag, after
/// a failed or faulted check). The wrapper does not check Ready itself; `Analytics` does.
///
/// Created and owned by the system service (shared with `Analytics`). The SDK, the log and the time
/// it is given must outlive it; a completion that arrives after the wrapper is gone is ignored.
class FirebaseWrapper final : public IFirebaseWrapper {
public:
    /// Finds the runtime's analytics SDK (`runtime.GetSystem<Sdk::AnalyticsSdk>()`). Without one, a
    /// wrapper that is not a dummy logs an error and stays Failed.
    FirebaseWrapper(bool isDummy, Engine::Runtime& runtime);
    /// With an explicit SDK (may be null: see above).
    FirebaseWrapper(bool isDummy, Sdk::AnalyticsSdk* sdk, Engine::Log& log, const Engine::Time& time);
    ~FirebaseWrapper() override;
    FirebaseWrapper(const FirebaseWrapper&) = delete;
    FirebaseWrapper& operator=(const FirebaseWrapper&) = delete;

    bool Initializing() const override;
    bool Ready() const override;

    /// Logs one event in the SDK: predefined names for AppOpen, LevelStart and LevelEnd, the event's
    /// name for Custom; an event without a name is not sent, one without parameters is sent by name
    /// alone.
    void SendEvent(const Analytics::Event& data) override;
    /// Sets each pair as an SDK user property; a failure on one pair is logged and the next goes on.
    void SendUserProperty(const Analytics::UserProperty& data) override;
    /// Asks the SDK to answer its check now (AnalyticsSdk::AnswerPendingChecks) while Initializing.
    void AwaitStartupCheck(double timeoutSeconds) override;

    /// The SDK parameter for one analytics parameter, or empty when it has no name.
    std::optional<Sdk::AnalyticsParameter> CreateFirebaseParameter(const Analytics::Param& src) const;

private:
    struct State;

    void OnCheckCompleted(const Sdk::DependencyCheckResult& result);

    Sdk::AnalyticsSdk* sdk;
    Engine::Log& log;
    const Engine::Time& time;
    /// The flags, shared with the completion so that a late completion finds out the wrapper is gone.
    std::shared_ptr<State> state;
};

} // namespace Quelt::HyperCasual
