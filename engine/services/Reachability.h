// Internet reachability as the game asks for it: not reachable, or reachable through a carrier
// (mobile data) or a local network; main thread only. Tests can force the answer with an override.
#pragma once
#include <optional>

namespace kemora {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Reachability {
public:
    // The current state. On Linux an interface that is up, running, not loopback and carries an
    // IPv4 address or a non-link-local IPv6 address counts as reachable; mobile-data interfaces
    // (rmnet*, wwan*, ccmni*) report the carrier state. In the browser the page answers: the
    // browser's online state, and not reachable while a failed fetch's check of the page's own
    // server fails (HttpClient tells the page of every network failure). The system is asked at
    // most once a second.
    static NetworkReachability Current();
    static bool IsReachable() { return Current() != NetworkReachability::NotReachable; }

    // true: reachable over the local network; false: not reachable; nullopt: ask the system.
    static void SetOverride(std::optional<bool> reachable);
    static std::optional<bool> Override();

    // Asks the system now, ignoring the override and the once-a-second cache.
    static NetworkReachability Probe();
};

}  // namespace kemora
