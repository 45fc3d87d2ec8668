/*
 * Queues analytics events until the analytics SDK wrapper can take them, then offers each one to
 * that wrapper and to the attribution wrapper. The Add methods build an Event, append it and call
 * TrySend, which does nothing while no wrapper is attached or its start-up check is running;
 * ManualUpdate and DrainAtQuit retry the same drain. User properties go out once, ahead of the
 * events waiting at that moment. Revenue and purchases also reach the attribution wrapper by a
 * direct call that does not wait for the queue. BoundString limits string values, walking long
 * texts with SequenceAt.
 */
#include "analytics/Analytics.h"

#include "analytics/AdjustWrapper.h"
#include "analytics/IFirebaseWrapper.h"
#include "analytics/StoreItem.h"
#include "platform/core/Runtime.h"

#include <string>

namespace Quelt::HyperCasual {

namespace {

/// Length in bytes of the UTF-8 sequence that starts at `at`, and the UTF-16 code units it stands
/// for; a byte that starts no well-formed sequence counts as one byte and one unit.
struct Sequence {
    std::size_t bytes;
    std::size_t units;
};

// Needs an index inside the text. The bytes F0 9F 98 80 give {4, 2}, while F0 followed by a plain
// letter gives {1, 1}; the result is at least one byte, so the caller's walk always advances.
Sequence SequenceAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    std::size_t units = 1;
    // Only the second byte can have a narrower range, set by the lead: after E0 or F0 the higher
    // minimum rejects overlong forms, and after F4 the lower maximum rejects values above
    // U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF; // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        units = 2;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {1, 1};
    }
    // A sequence cut off by the end of the text counts as a stray byte. This test also keeps the
    // loop below from reading past the end.
    if (at + length > text.size()) {
        return {1, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        if (next < min || next > max) {
            return {1, 1};
        }
    }
    return {length, units};
}

} // namespace

std::string Analytics::BoundString(std::optional<std::string_view> value) {
    if (!value) {
        return {};
    }
    const std::string_view text = *value;
    // A UTF-8 text never has more UTF-16 units than bytes.
    if (text.size() < kMaxStringLength) {
        return std::string(text);
    }
    std::size_t at = 0;
    std::size_t units = 0;
    while (at < text.size()) {
        const Sequence next = SequenceAt(text, at);
        // With 98 units counted, a one-unit character still fits and makes 99, but a two-unit one
        // would make 100 and ends the walk.
        if (units + next.units > kMaxStringLength) {
            // Cutting here would keep the first half of a surrogate pair alone; drop the character.
            break;
        }
        units += next.units;
        at += next.bytes;
    }
    return std::string(text.substr(0, at));
}

// The initialisers read the parameter, not the Ref member of the same name. The runtime has its
// own reference, so Adjust() can still log after the wrapper is gone; the runtime must outlive
// this object.
Analytics::Analytics(AdjustWrapper& adjust)
    : adjust(adjust)
    , runtime(adjust.Runtime()) {}

Analytics::~Analytics() = default;

void Analytics::SetFirebase(std::shared_ptr<IFirebaseWrapper> wrapper) {
    // Does not drain: events already queued wait for the next call that reaches TrySend.
    firebase = std::move(wrapper);
}

void Analytics::Initialize(bool firstOpen) {
    const Param version("version", std::string_view(runtime.Application().version));
    if (firstOpen) {
        AddEvent(EventType::Custom, "qe_first_open", {version});
    }
    AddEvent(EventType::Custom, "qe_session_start", {version});
}

void Analytics::ManualUpdate() {
    TrySend();
}

void Analytics::DrainAtQuit(double checkTimeoutSeconds) {
    if (firebase && firebase->Initializing()) {
        firebase->AwaitStartupCheck(checkTimeoutSeconds);
    }
    TrySend();
    // TrySend empties the queue unless it returns early, so whatever is left has one of the two
    // causes named in the warning. Events drained while the wrapper was not Ready are already gone
    // and are not counted.
    if (!eventQueue.empty()) {
        runtime.Log().Warning("Analytics: " + std::to_string(eventQueue.size()) +
                              (eventQueue.size() == 1 ? " event was" : " events were") +
                              " not sent before the quit: " +
                              (firebase ? "the analytics SDK has not answered its start-up check"
                                        : "no analytics SDK wrapper is attached yet"));
    }
}

void Analytics::AddEvent(EventType eventType, std::vector<Param> parameters) {
    AddEvent(eventType, std::nullopt, std::move(parameters));
}

void Analytics::AddEvent(std::optional<std::string> customEventName, std::vector<Param> parameters) {
    AddEvent(EventType::Custom, std::move(customEventName), std::move(parameters));
}

void Analytics::AddEvent(EventType eventType, std::optional<std::string> customEventName,
                         std::vector<Param> parameters) {
    // Picks the Event constructor: a name is kept only for Custom, and a Custom event given none
    // stays nameless.
    if (eventType == EventType::Custom) {
        eventQueue.emplace_back(std::move(customEventName), std::move(parameters));
    } else {
        eventQueue.emplace_back(eventType, std::move(parameters));
    }
    TrySend();
}

void Analytics::AddErrorEvent(std::optional<std::string_view> message) {
    AddEvent(EventType::Custom, "qe_error", {Param("arg", message)});
}

void Analytics::AddRevenueEvent(std::optional<std::string_view> userPlacement, double revenue,
                                std::optional<std::string> networkName, std::optional<std::string> adUnitId,
                                std::optional<std::string> maxPlacement) {
    AddEvent(EventType::Custom, "qe_revenue", {Param("placement", userPlacement), Param("revenue", revenue)});
    // The queued event carries only the user placement and the amount; the network, ad unit and
    // mediation placement go to the attribution wrapper alone.
    if (AdjustWrapper* wrapper = Adjust()) {
        wrapper->SendMaxRevenueEvent(revenue, std::move(networkName), std::move(adUnitId),
                                     std::move(maxPlacement));
    }
}

void Analytics::AddPurchaseEvent(const StoreItem& item) {
    AddEvent(EventType::Custom, "qe_purchase",
             {Param("id", std::string_view(item.id)), Param("price", item.localizedPrice.ToDouble()),
              Param("currency", std::string_view(item.currencyCode))});
    if (AdjustWrapper* wrapper = Adjust()) {
        wrapper->SendPurchaseEvent(item.localizedPrice, item.currencyCode);
    }
    runtime.Log().Info("PurchaseEvent: " + item.id + " " + item.localizedPrice.ToString() + " " +
                       item.currencyCode + " " + item.priceString);
}

void Analytics::SetUserProperty(std::vector<UserProperty::Pair> properties) {
    userProperty.emplace(std::move(properties));
    TrySend();
}

void Analytics::TrySend() {
    if (!firebase || firebase->Initializing()) {
        return;
    }
    if (!userPropertySent && userProperty) {
        SendUserProperty();
    }
    while (!eventQueue.empty()) {
        // Taken off the queue first: an event drained while the wrapper is not ready is lost.
        const Event ev = std::move(eventQueue.front());
        eventQueue.pop_front();
        SendEvent(ev);
    }
}

// Dereferences firebase without a null check, relying on TrySend having made it; SendUserProperty
// does the same.
void Analytics::SendEvent(const Event& ev) {
    if (firebase->Ready()) {
        firebase->SendEvent(ev);
    }
    if (AdjustWrapper* wrapper = Adjust()) {
        wrapper->SendEvent(ev);
    }
}

void Analytics::SendUserProperty() {
    const UserProperty& value = *userProperty;
    if (firebase->Ready()) {
        firebase->SendUserProperty(value);
    }
    if (AdjustWrapper* wrapper = Adjust()) {
        wrapper->SendUserProperty(value);
    }
    // Set even when the wrapper was not Ready, so properties skipped above are not retried.
    userPropertySent = true;
}

AdjustWrapper* Analytics::Adjust() {
    AdjustWrapper* wrapper = adjust.Get();
    if (wrapper == nullptr && !reportedMissingAdjust) {
        reportedMissingAdjust = true;
        runtime.Log().Error(
            "Analytics: the attribution wrapper has been destroyed; revenue, purchases and events "
            "no longer reach the attribution SDK");
    }
    return wrapper;
}

} // namespace Quelt::HyperCasual
