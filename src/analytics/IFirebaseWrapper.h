#pragma once

#include "analytics/Analytics.h"

namespace Quelt::HyperCasual {

/// The analytics SDK wrapper as `Analytics` sees it.
class IFirebaseWrapper {
public:
    virtual ~IFirebaseWrapper() = default;

    /// The start-up check is still running; events must wait.
    virtual bool Initializing() const = 0;
    /// The SDK may be used; events are sent.
    virtual bool Ready() const = 0;
    /// Sends one event.
    virtual void SendEvent(const Analytics::Event& data) = 0;
    /// Sets user properties.
    virtual void SendUserProperty(const Analytics::UserProperty& data) = 0;
    /// At quit: gives a start-up check that is still running up to `timeoutSeconds` of wall time
    /// to answer, so that the events waiting for it can be sent. Nothing to do by default.
    virtual void AwaitStartupCheck(double timeoutSeconds) { (void)timeoutSeconds; }
};

} // namespace Quelt::HyperCasual
