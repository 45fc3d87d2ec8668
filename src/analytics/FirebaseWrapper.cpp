/*
 * Turns the game's analytics events, parameters and user properties into calls on the analytics
 * SDK and tracks the SDK's start-up check. The constructor starts that check, and its answer comes
 * back through OnCheckCompleted, which settles the two flags that Initializing and Ready report.
 * SendEvent picks the SDK name for an event and builds the list of values through
 * CreateFirebaseParameter. The sending methods do not look at the flags, so the caller has to ask
 * Ready first. Exceptions from the SDK calls made here end in the log and do not reach the game.
 */
#include "analytics/FirebaseWrapper.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Time.h"

#include <fmt/format.h>

#include <stdexcept>

namespace Quelt::HyperCasual {

// The two flags are never true together: initializing is set only in the constructor, and
// OnCheckCompleted clears it before it sets ready.
struct FirebaseWrapper::State {
    bool initializing = false;
    bool ready = false;
};

FirebaseWrapper::FirebaseWrapper(bool isDummy, Engine::Runtime& runtime)
    : FirebaseWrapper(isDummy, runtime.GetSystem<Sdk::AnalyticsSdk>(), runtime.Log(), runtime.Time()) {}

FirebaseWrapper::FirebaseWrapper(bool isDummy, Sdk::AnalyticsSdk* analyticsSdk, Engine::Log& log,
                                 const Engine::Time& time)
    : sdk(analyticsSdk)
    , log(log)
    , time(time)
    , state(std::make_shared<State>()) {
    // isDummy is not stored and only skips the check. The SDK pointer is kept, so it is the false
    // Ready, not a null SDK, that tells callers to send nothing.
    if (isDummy) {
        return;
    }
    if (sdk == nullptr) {
        log.Error("FirebaseWrapper: there is no analytics SDK; analytics events are not sent in this run");
        return;
    }
    // Set before the call, so that an answer arriving while the call still runs is not overwritten
    // afterwards.
    state->initializing = true;
    // Weak on purpose: a shared_ptr in the lambda would keep the State alive, lock() would then
    // succeed even after the wrapper is gone, and `this` would dangle.
    std::weak_ptr<State> alive = state;
    try {
        sdk->CheckAndFixDependenciesAsync([this, alive](const Sdk::DependencyCheckResult& result) {
            if (alive.lock()) {
                OnCheckCompleted(result);
            }
        });
    } catch (...) {
        log.Exception(std::current_exception());
        // No answer is to be expected after a throw, and a flag left true would keep events
        // waiting for one.
        state->initializing = false;
    }
}

FirebaseWrapper::~FirebaseWrapper() = default;

bool FirebaseWrapper::Initializing() const {
    return state->initializing;
}

bool FirebaseWrapper::Ready() const {
    return state->ready;
}

void FirebaseWrapper::AwaitStartupCheck(double timeoutSeconds) {
    if (!state->initializing || sdk == nullptr) {
        return;
    }
    try {
        // Running out of time changes no flag here; only OnCheckCompleted ends the Initializing
        // state once the check was started.
        if (!sdk->AnswerPendingChecks(timeoutSeconds)) {
            log.Warning(fmt::format("FirebaseWrapper: the analytics SDK's start-up check has not answered "
                                    "within {} s of the quit",
                                    timeoutSeconds));
        }
    } catch (...) {
        log.Exception(std::current_exception());
    }
}

void FirebaseWrapper::OnCheckCompleted(const Sdk::DependencyCheckResult& result) {
    try {
        if (!result) {
            // Thrown to reach the catch below, so that a faulted check is logged and clears
            // initializing on the same path as an exception from the lines that follow.
            throw std::runtime_error("the dependency check faulted: " + result.ErrorMessage());
        }
        const Sdk::DependencyStatus status = result.Value();
        const char* name = Sdk::DependencyStatusName(status);
        log.Info(fmt::format("FirebaseApp.CheckAndFixDependenciesAsync End: time={} Status={}",
                             static_cast<float>(time.RealtimeSinceStartup()), name));
        state->initializing = false;
        if (status == Sdk::DependencyStatus::Available) {
            state->ready = true;
        } else {
            log.Error(std::string("Firebase Dependencies error: ") + name);
        }
    } catch (...) {
        log.Exception(std::current_exception());
        state->initializing = false;
    }
}

void FirebaseWrapper::SendEvent(const Analytics::Event& data) {
    try {
        std::optional<std::string_view> name;
        switch (data.Type()) {
        case Analytics::EventType::AppOpen:
            name = Sdk::AnalyticsSdk::kEventAppOpen;
            break;
        case Analytics::EventType::LevelStart:
            name = Sdk::AnalyticsSdk::kEventLevelStart;
            break;
        case Analytics::EventType::LevelEnd:
            name = Sdk::AnalyticsSdk::kEventLevelEnd;
            break;
        case Analytics::EventType::Custom:
            if (data.CustomName()) {
                name = *data.CustomName();
            }
            break;
        }
        // Reached without a name by a Custom event that carries none. A missing SDK is passed over
        // silently, since the constructor has already logged it for a wrapper that is not a dummy.
        if (!name || sdk == nullptr) {
            return;
        }
        if (data.Parameters().empty()) {
            sdk->LogEvent(*name);
            return;
        }
        Sdk::AnalyticsSdk::Parameters parameters;
        parameters.reserve(data.Parameters().size());
        for (const Analytics::Param& p : data.Parameters()) {
            // One entry is added per source parameter, so the list is as long as the event's own;
            // a nameless parameter goes in as an empty optional.
            parameters.push_back(CreateFirebaseParameter(p));
        }
        sdk->LogEvent(*name, std::move(parameters));
    } catch (...) {
        log.Exception(std::current_exception());
    }
}

std::optional<Sdk::AnalyticsParameter>
FirebaseWrapper::CreateFirebaseParameter(const Analytics::Param& src) const {
    // The name and the value are chosen independently: an Index parameter holding the Int 3
    // becomes kParameterIndex with the integer 3, and a Custom one takes its own name with
    // whichever value type it has.
    std::optional<std::string> name;
    switch (src.Type()) {
    case Analytics::ParamType::Custom:
        name = src.CustomName();
        break;
    case Analytics::ParamType::Index:
        name = std::string(Sdk::AnalyticsSdk::kParameterIndex);
        break;
    case Analytics::ParamType::LevelName:
        name = std::string(Sdk::AnalyticsSdk::kParameterLevelName);
        break;
    }
    if (!name) {
        return std::nullopt;
    }
    switch (src.ValueType()) {
    case Analytics::ValueType::String:
        // A String parameter without text is still sent, with an empty string as its value.
        return Sdk::AnalyticsParameter(std::move(*name), src.StringValue().value_or(std::string()));
    case Analytics::ValueType::Float:
        return Sdk::AnalyticsParameter(std::move(*name), src.FloatValue());
    case Analytics::ValueType::Int:
        return Sdk::AnalyticsParameter(std::move(*name), src.IntValue());
    }
    return std::nullopt;
}

void FirebaseWrapper::SendUserProperty(const Analytics::UserProperty& data) {
    if (sdk == nullptr) {
        return;
    }
    for (const auto& [key, value] : data.Pairs()) {
        try {
            sdk->SetUserProperty(key, value);
        } catch (...) {
            log.Exception(std::current_exception());
        }
    }
}

} // namespace Quelt::HyperCasual
