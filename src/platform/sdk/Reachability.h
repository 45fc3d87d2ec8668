#pragma once

#include "platform/core/Application.h"
#include "platform/core/Result.h"
#include "platform/core/RuntimeSystem.h"

#include <chrono>
#include <optional>

struct ifaddrs;

namespace Engine {
class Runtime;
}

namespace Sdk {

struct ReachabilitySettings {
    /// Simulate a device without a network (`--offline`); SetOffline changes it at run time.
    bool offline = false;
    /// How long one look at the machine's interfaces is trusted, so that callers may ask every frame.
    double refreshSeconds = 1.0;
};

/// The platform's answer to "is the internet reachable?", from this machine: reachable (over a local
/// area network) when some network interface other than loopback is up and has an IP address, not
/// reachable otherwise or while offline is simulated. Constructing it installs it as the runtime's
/// reachability source (Application::InternetReachability); destroying it restores the default.
///
/// When the interfaces cannot be read, that is logged as an error once and the device counts as
/// reachable, so that the SDKs make their own attempt rather than the game showing a false offline
/// state. Owned by the runtime: `runtime.AddSystem<Sdk::Reachability>(runtime, settings)`. Main thread
/// only.
class Reachability final : public Engine::RuntimeSystem {
public:
    explicit Reachability(Engine::Runtime& runtime, ReachabilitySettings settings = {});
    ~Reachability() override;
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    Engine::NetworkReachability Current();

    bool Offline() const { return settings.offline; }
    void SetOffline(bool offline) { settings.offline = offline; }

    /// True when the list holds an interface that is up, is not loopback, and has an IPv4 or IPv6
    /// address.
    static bool HasUsableInterface(const ifaddrs* interfaces);
    /// Reads the machine's interfaces; an Error names why they could not be read.
    static Engine::Result<bool> MachineHasNetwork();

private:
    Engine::Runtime& runtime;
    ReachabilitySettings settings;
    std::optional<std::chrono::steady_clock::time_point> lastLook;
    bool lastAnswer = true;
    bool reportedFailure = false;
};

} // namespace Sdk
