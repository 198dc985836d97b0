// Reachability from the interface list (getifaddrs), or in the browser from the page's own view
// (the browser's online state and whether the page's last fetches got through); cached briefly
// because the game asks every frame.
#include "engine/services/Reachability.h"

#include <chrono>
#include <cstring>
#include <string_view>

#include "engine/core/Log.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#elif defined(__linux__) || defined(__APPLE__)
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace kemora {
namespace {

// State shared by the whole process: a forced answer, and the last probe result with its time.
// Current() tries the override first, then the cache, then Probe(). Nothing here locks.
struct State {
    std::optional<bool> override;
    bool cached = false;
    NetworkReachability value = NetworkReachability::NotReachable;
    std::chrono::steady_clock::time_point checkedAt;
};

State& GetState() {
    static State state;
    return state;
}

#if !defined(__EMSCRIPTEN__)
bool IsCarrierInterface(std::string_view name) {
    return name.starts_with("rmnet") || name.starts_with("wwan") || name.starts_with("ccmni") ||
           name.starts_with("pdp_ip");
}
#endif

}  // namespace

NetworkReachability Reachability::Probe() {
#if defined(__EMSCRIPTEN__)
    // web/kemora-web.js: navigator.onLine, and false while a failed fetch's check of the page's
    // own server fails too. A page without that hook counts as reachable.
    const int online = EM_ASM_INT({ return Module.kemoraReachable ? (Module.kemoraReachable() ? 1 : 0) : 1; });
    return online ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
#elif defined(__linux__) || defined(__APPLE__)
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool local = false, carrier = false;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || !it->ifa_name) continue;
        const unsigned flags = it->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
        const int family = it->ifa_addr->sa_family;
        if (family == AF_INET6) {
            // Every interface has a link-local IPv6 address; it does not reach the internet.
            const auto* a6 = reinterpret_cast<const sockaddr_in6*>(it->ifa_addr);
            if (IN6_IS_ADDR_LINKLOCAL(&a6->sin6_addr) || IN6_IS_ADDR_LOOPBACK(&a6->sin6_addr)) continue;
        } else if (family != AF_INET) {
            continue;
        }
        (IsCarrierInterface(it->ifa_name) ? carrier : local) = true;
    }
    freeifaddrs(list);
    if (local) return NetworkReachability::ReachableViaLocalAreaNetwork;
    if (carrier) return NetworkReachability::ReachableViaCarrierDataNetwork;
    return NetworkReachability::NotReachable;
#else
    return NetworkReachability::ReachableViaLocalAreaNetwork;
#endif
}

NetworkReachability Reachability::Current() {
    State& s = GetState();
    if (s.override) {
        return *s.override ? NetworkReachability::ReachableViaLocalAreaNetwork
                           : NetworkReachability::NotReachable;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!s.cached || now - s.checkedAt >= std::chrono::seconds(1)) {
        const NetworkReachability was = s.value;
        s.value = Probe();
#if defined(__EMSCRIPTEN__)
        // The page's view changes rarely; each change is one line (the browser test waits for
        // it), and so is a start without a connection.
        const bool off = s.value == NetworkReachability::NotReachable;
        if (s.cached ? (was == NetworkReachability::NotReachable) != off : off)
            Log::Info(s.value == NetworkReachability::NotReachable ? "NET: the browser reports no connection"
                                                                   : "NET: the connection is back");
#else
        (void)was;
#endif
        s.cached = true;
        s.checkedAt = now;
    }
    return s.value;
}

// Leaves the cache alone, so clearing the override may bring back a result under a second old.
void Reachability::SetOverride(std::optional<bool> reachable) { GetState().override = reachable; }

std::optional<bool> Reachability::Override() { return GetState().override; }

}  // namespace kemora
