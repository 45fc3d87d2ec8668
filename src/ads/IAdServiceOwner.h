#pragma once

namespace Quelt::HyperCasual {

/// What the ad service asks of the component that owns it (the system service). The owner passes
/// itself to AdService::CoStart and must outlive the service's use of it (it owns the service's
/// scene and lives for the run).
class IAdServiceOwner {
public:
    virtual ~IAdServiceOwner() = default;

    /// Asks the attribution SDK, through the owner's attribution wrapper, to re-read the
    /// tracking-consent status. Called once, right after the ad SDK has initialised.
    virtual void CheckAdjustNewAttStatus() = 0;

protected:
    IAdServiceOwner() = default;
    IAdServiceOwner(const IAdServiceOwner&) = default;
    IAdServiceOwner& operator=(const IAdServiceOwner&) = default;
};

} // namespace Quelt::HyperCasual
