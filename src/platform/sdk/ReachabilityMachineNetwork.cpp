/*
 * Asks Linux for its interface list and reduces it to one yes or no.
 */
#include "platform/sdk/Reachability.h"

#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <string>

// The machine's network, from its interfaces (Linux).
namespace Sdk {

Engine::Result<bool> Reachability::MachineHasNetwork() {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        // Saved first, because building the message may change errno.
        const int error = errno;
        return Engine::Error{
            std::string("Reachability: the network interfaces cannot be read (getifaddrs: ") +
            std::strerror(error) + ")"};
    }
    const bool usable = HasUsableInterface(interfaces);
    // The list belongs to this function; usable no longer needs it.
    freeifaddrs(interfaces);
    return usable;
}

} // namespace Sdk
