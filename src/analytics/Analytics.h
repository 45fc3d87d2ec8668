#pragma once

#include "platform/core/Ref.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {
class Runtime;
}

namespace Quelt::HyperCasual {

class AdjustWrapper;
class IFirebaseWrapper;
struct StoreItem;

/// The one place through which the game reports analytics events. Events go into a first-in-first-
/// out queue, which is drained into two sinks as soon as the analytics SDK wrapper is attached and
/// has finished its start-up check: the analytics SDK wrapper (which delivers them only when it is
/// Ready; an event drained while it is not is lost) and the attribution wrapper (which ignores them).
/// Revenue and purchases also go to the attribution wrapper directly, queue or not.
///
/// A plain object: the CPI test kit creates it, and the system service takes it over (one owner at
/// a time, through std::unique_ptr). It observes the attribution wrapper through a Ref (the wrapper
/// is a component of the kit's object and lives for the run) and shares the analytics SDK wrapper
/// with the service that created it. Main thread only.
class Analytics {
public:
    enum class EventType : std::int32_t { AppOpen = 0, LevelStart = 1, LevelEnd = 2, Custom = 3 };
    enum class ParamType : std::int32_t { LevelName = 0, Index = 1, Custom = 2 };
    enum class ValueType : std::int32_t { Int = 0, Float = 1, String = 2 };

    /// Longest string parameter value, in UTF-16 code units.
    static constexpr std::size_t kMaxStringLength = 99;

    /// Bounds a string parameter value: null becomes empty, and a text of 99 or more UTF-16 code
    /// units is cut to its first 99. A cut that would split a surrogate pair (a character beyond
    /// the Basic Multilingual Plane) drops that character whole, so the result is always valid text
    /// (98 units then). Bytes that are not UTF-8 count one unit each and pass through unchanged.
    static std::string BoundString(std::optional<std::string_view> value);

    /// One typed event parameter; immutable, copied by value.
    class Param {
    public:
        template <std::integral T>
        requires(!std::same_as<T, bool>) Param(ParamType type, T value)
            : Param(type, std::nullopt, Analytics::ValueType::Int, static_cast<std::int64_t>(value), 0.0,
                    std::nullopt) {}
        Param(ParamType type, double value)
            : Param(type, std::nullopt, Analytics::ValueType::Float, 0, value, std::nullopt) {}
        Param(ParamType type, std::optional<std::string_view> value)
            : Param(type, std::nullopt, Analytics::ValueType::String, 0, 0.0, BoundString(value)) {}
        Param(ParamType type, std::nullptr_t)
            : Param(type, std::nullopt, Analytics::ValueType::String, 0, 0.0, std::string()) {}

        template <std::integral T>
        requires(!std::same_as<T, bool>) Param(std::optional<std::string> customName, T value)
            : Param(ParamType::Custom, std::move(customName), Analytics::ValueType::Int,
                    static_cast<std::int64_t>(value), 0.0, std::nullopt) {}
        Param(std::optional<std::string> customName, double value)
            : Param(ParamType::Custom, std::move(customName), Analytics::ValueType::Float, 0, value,
                    std::nullopt) {}
        Param(std::optional<std::string> customName, std::optional<std::string_view> value)
            : Param(ParamType::Custom, std::move(customName), Analytics::ValueType::String, 0, 0.0,
                    BoundString(value)) {}
        Param(std::optional<std::string> customName, std::nullptr_t)
            : Param(ParamType::Custom, std::move(customName), Analytics::ValueType::String, 0, 0.0,
                    std::string()) {}

        // A flag is not one of the three value types; say which one is meant. (Templates, so that
        // a text argument never converts to bool and lands here.)
        template <std::same_as<bool> B> Param(ParamType type, B value) = delete;
        template <std::same_as<bool> B> Param(std::optional<std::string> customName, B value) = delete;

        Analytics::ParamType Type() const { return type; }
        Analytics::ValueType ValueType() const { return valueType; }
        /// The name when Type() is Custom; empty otherwise.
        const std::optional<std::string>& CustomName() const { return customName; }
        /// The value when ValueType() is Int; 0 otherwise.
        std::int64_t IntValue() const { return intValue; }
        /// The value when ValueType() is Float; 0 otherwise.
        double FloatValue() const { return floatValue; }
        /// The bounded value when ValueType() is String; empty (null) otherwise.
        const std::optional<std::string>& StringValue() const { return stringValue; }

    private:
        Param(Analytics::ParamType type, std::optional<std::string> customName,
              Analytics::ValueType valueType, std::int64_t intValue, double floatValue,
              std::optional<std::string> stringValue)
            : type(type)
            , valueType(valueType)
            , customName(std::move(customName))
            , intValue(intValue)
            , floatValue(floatValue)
            , stringValue(std::move(stringValue)) {}

        Analytics::ParamType type;
        Analytics::ValueType valueType;
        std::optional<std::string> customName;
        std::int64_t intValue;
        double floatValue;
        std::optional<std::string> stringValue;
    };

    /// One event; immutable. It owns its parameters (the caller hands its list over).
    class Event {
    public:
        /// An event of a predefined type, without a name of its own (also for Custom: then it has no name).
        Event(EventType type, std::vector<Param> parameters)
            : type(type)
            , parameters(std::move(parameters)) {}
        /// A Custom event with its name.
        Event(std::optional<std::string> customName, std::vector<Param> parameters)
            : type(EventType::Custom)
            , customName(std::move(customName))
            , parameters(std::move(parameters)) {}

        EventType Type() const { return type; }
        /// The name of a Custom event; empty (null) for the predefined types.
        const std::optional<std::string>& CustomName() const { return customName; }
        /// The parameters in the caller's order; may be empty.
        const std::vector<Param>& Parameters() const { return parameters; }

    private:
        EventType type;
        std::optional<std::string> customName;
        std::vector<Param> parameters;
    };

    /// User properties as (key, value) pairs, in order; immutable.
    class UserProperty {
    public:
        using Pair = std::pair<std::string, std::string>;
        explicit UserProperty(std::vector<Pair> pairs)
            : pairs(std::move(pairs)) {}
        const std::vector<Pair>& Pairs() const { return pairs; }

    private:
        std::vector<Pair> pairs;
    };

    /// `adjust` is the attribution wrapper; it must outlive this object's use of it (it is checked
    /// through a Ref, and calls made after it is gone are skipped with an error line).
    explicit Analytics(AdjustWrapper& adjust);
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;
    ~Analytics();

    /// Attaches the analytics SDK wrapper (shared with the service that created it). The next drain
    /// uses it.
    void SetFirebase(std::shared_ptr<IFirebaseWrapper> firebase);
    /// Queues the start-of-run events: "qe_first_open" (only when `firstOpen`) and "qe_session_start",
    /// each with "version" = the application's version.
    void Initialize(bool firstOpen);
    /// Drains the queue if possible.
    void ManualUpdate();
    /// At quit, before the SDKs shut down: gives the analytics SDK's start-up check up to
    /// `checkTimeoutSeconds` of wall time to answer, then drains the queue. Events that still
    /// cannot be sent (no SDK wrapper attached, or no answer) are counted in a warning.
    void DrainAtQuit(double checkTimeoutSeconds);

    /// Queues an event of a predefined type (no name), then drains.
    void AddEvent(EventType eventType, std::vector<Param> parameters);
    /// Queues a Custom event with that name, then drains.
    void AddEvent(std::optional<std::string> customEventName, std::vector<Param> parameters);
    /// Queues "qe_error" with "arg" = the message (bounded like every string parameter).
    void AddErrorEvent(std::optional<std::string_view> message);
    /// Queues "qe_revenue" and reports the revenue of one ad impression to the attribution wrapper.
    void AddRevenueEvent(std::optional<std::string_view> userPlacement, double revenue,
                         std::optional<std::string> networkName, std::optional<std::string> adUnitId,
                         std::optional<std::string> maxPlacement);
    /// Queues "qe_purchase", reports the purchase to the attribution wrapper, and logs it.
    void AddPurchaseEvent(const StoreItem& item);
    /// Stores the user properties (replacing earlier ones), then drains. User properties are handed
    /// on at most once per run: a value stored after that is kept but never sent.
    void SetUserProperty(std::vector<UserProperty::Pair> properties);

    /// Events waiting in the queue.
    std::size_t QueuedEventCount() const { return eventQueue.size(); }

private:
    void AddEvent(EventType eventType, std::optional<std::string> customEventName,
                  std::vector<Param> parameters);
    void TrySend();
    void SendEvent(const Event& ev);
    void SendUserProperty();
    /// The attribution wrapper, or null (with one error line) when it is gone.
    AdjustWrapper* Adjust();

    std::deque<Event> eventQueue;
    std::optional<UserProperty> userProperty;
    bool userPropertySent = false;
    Engine::Ref<AdjustWrapper> adjust;
    std::shared_ptr<IFirebaseWrapper> firebase;
    Engine::Runtime& runtime;
    bool reportedMissingAdjust = false;
};

} // namespace Quelt::HyperCasual
