/*
 * Answers the application's reachability question from the machine's network interfaces. The
 * constructor installs Current as the source, and Current keeps its last answer for refreshSeconds
 * before it looks again.
 */
#include "platform/sdk/Reachability.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>

namespace Sdk {

Reachability::Reachability(Engine::Runtime& runtime, ReachabilitySettings reachabilitySettings)
    : runtime(runtime)
    , settings(reachabilitySettings) {
    runtime.Application().SetReachabilitySource([this] { return Current(); });
}

Reachability::~Reachability() {
    // The installed source captures `this`, so it must be removed before the object is gone.
    runtime.Application().SetReachabilitySource({});
}

// One entry must pass all three tests; a null list gives false. ifa_addr can be null, so it is
// checked before the family is read.
bool Reachability::HasUsableInterface(const ifaddrs* interfaces) {
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        const bool up = (entry->ifa_flags & IFF_UP) != 0;
        const bool loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        const sockaddr* address = entry->ifa_addr;
        const bool hasAddress =
            address != nullptr && (address->sa_family == AF_INET || address->sa_family == AF_INET6);
        if (up && !loopback && hasAddress) {
            return true;
        }
    }
    return false;
}

Engine::NetworkReachability Reachability::Current() {
    // Comes before the cached answer, so a change of the setting takes effect on the next call.
    if (settings.offline) {
        return Engine::NetworkReachability::NotReachable;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!lastLook || std::chrono::duration<double>(now - *lastLook).count() >= settings.refreshSeconds) {
        // Set before the outcome is known, so a failed look is also not repeated until the
        // interval is over.
        lastLook = now;
        auto found = MachineHasNetwork();
        if (found) {
            lastAnswer = *found;
            reportedFailure = false;
        } else {
            lastAnswer = true;
            // Logs once per run of failures; the next successful look rearms it.
            if (!reportedFailure) {
                reportedFailure = true;
                runtime.Log().Error(found.ErrorMessage() + "; the device counts as online");
            }
        }
    }
    return lastAnswer ? Engine::NetworkReachability::ReachableViaLocalAreaNetwork
                      : Engine::NetworkReachability::NotReachable;
}

} // namespace Sdk
