/*
 * Checks the rule that decides whether a machine has a network, and how Reachability supplies the
 * application's answer. The rule is tested on hand-built interface lists, so its results do not
 * depend on the machine. The installation test uses the machine's real state and compares the
 * application's answer while the source is offline, online and gone.
 */
#include "platform/sdk/Reachability.h"

#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <vector>

#include "support/TestRuntime.h"

namespace {

// Negative, so it cannot be confused with an address family.
constexpr int kNoAddress = -1;

struct InterfaceShape {
    unsigned flags;
    int family; // kNoAddress for an interface without an address
};

struct InterfaceCase {
    std::string name;
    std::vector<InterfaceShape> interfaces;
    bool usable;
};

/// A getifaddrs-shaped list built from shapes; it owns the entries and their addresses.
class InterfaceList {
public:
    // Both vectors get their full size before any pointer is taken; growing them later would move
    // the elements and break the links.
    explicit InterfaceList(const std::vector<InterfaceShape>& shapes)
        : entries(shapes.size())
        , addresses(shapes.size()) {
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            // Zeroing leaves ifa_addr null, which is how getifaddrs reports an interface without
            // an address. The name stays null too, so the tested function cannot go by names.
            std::memset(&entries[i], 0, sizeof(ifaddrs));
            std::memset(&addresses[i], 0, sizeof(sockaddr_storage));
            entries[i].ifa_flags = shapes[i].flags;
            if (shapes[i].family != kNoAddress) {
                addresses[i].ss_family = static_cast<sa_family_t>(shapes[i].family);
                entries[i].ifa_addr = reinterpret_cast<sockaddr*>(&addresses[i]);
            }
            // The last entry gets null, which ends the list.
            entries[i].ifa_next = i + 1 < shapes.size() ? &entries[i + 1] : nullptr;
        }
    }
    // Null for no shapes, as an empty list has no first entry. The pointer is good only while this
    // object lives.
    const ifaddrs* Head() const { return entries.empty() ? nullptr : &entries.front(); }

private:
    std::vector<ifaddrs> entries;
    std::vector<sockaddr_storage> addresses;
};

TEST(Reachability, AnInterfaceOtherThanLoopbackThatIsUpWithAnIpAddressCounts) {
    // The IPv6 case sets only IFF_UP, so IFF_RUNNING is not required. In the last case the search
    // has to pass a link-layer entry and a downed one before the third entry counts.
    const std::vector<InterfaceCase> cases = {
        {"no interfaces", {}, false},
        {"loopback only", {{IFF_UP | IFF_LOOPBACK, AF_INET}, {IFF_UP | IFF_LOOPBACK, AF_INET6}}, false},
        {"ethernet with IPv4", {{IFF_UP | IFF_LOOPBACK, AF_INET}, {IFF_UP | IFF_RUNNING, AF_INET}}, true},
        {"ethernet with IPv6 only", {{IFF_UP, AF_INET6}}, true},
        {"ethernet down", {{0, AF_INET}}, false},
        {"ethernet up without an address", {{IFF_UP, kNoAddress}}, false},
        {"ethernet up with only a link-layer address", {{IFF_UP, AF_PACKET}}, false},
        {"usable interface after unusable ones",
         {{IFF_UP, AF_PACKET}, {0, AF_INET}, {IFF_UP, AF_INET}},
         true},
    };
    for (const InterfaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const InterfaceList list(c.interfaces);
        EXPECT_EQ(Sdk::Reachability::HasUsableInterface(list.Head()), c.usable);
    }
}

TEST(Reachability, TheMachinesInterfacesCanBeRead) {
    // Only success is checked, because the answer itself depends on where the test runs.
    const auto found = Sdk::Reachability::MachineHasNetwork();
    EXPECT_TRUE(found.Ok()) << (found.Ok() ? "" : found.ErrorMessage());
}

TEST(Reachability, InstallsItselfAsTheApplicationsSourceAndSimulatesOffline) {
    Testing::TestRuntime rt;
    auto machine = Sdk::Reachability::MachineHasNetwork();
    ASSERT_TRUE(machine.Ok());
    // Taken from the machine, so the test holds with and without a network.
    const auto expected = *machine ? Engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                   : Engine::NetworkReachability::NotReachable;
    {
        // Only the reference ends with this block; the system stays with the runtime.
        auto& reachability =
            rt->AddSystem<Sdk::Reachability>(rt.Runtime(), Sdk::ReachabilitySettings{.offline = true});
        EXPECT_EQ(rt->Application().InternetReachability(), Engine::NetworkReachability::NotReachable);
        reachability.SetOffline(false);
        EXPECT_EQ(rt->Application().InternetReachability(), expected);
    }
    // A standalone object restores the default source when it goes.
    {
        Sdk::Reachability offline(rt.Runtime(), {.offline = true});
        EXPECT_EQ(rt->Application().InternetReachability(), Engine::NetworkReachability::NotReachable);
    }
    // The expected value is the fixed default and not the machine's state, so it holds even on a
    // machine without a network.
    EXPECT_EQ(rt->Application().InternetReachability(),
              Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
}

} // namespace
