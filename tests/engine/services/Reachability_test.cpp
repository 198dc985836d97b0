// Reachability: the override wins over the system check and can be lifted again.
#include "engine/services/Reachability.h"

#include <gtest/gtest.h>

namespace kemora {
namespace {

TEST(Reachability, OverrideDecidesUntilLifted) {
    Reachability::SetOverride(false);
    EXPECT_EQ(Reachability::Current(), NetworkReachability::NotReachable);
    EXPECT_FALSE(Reachability::IsReachable());

    Reachability::SetOverride(true);
    EXPECT_EQ(Reachability::Current(), NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(Reachability::IsReachable());
    EXPECT_EQ(Reachability::Override(), std::optional<bool>(true));

    Reachability::SetOverride(std::nullopt);
    EXPECT_FALSE(Reachability::Override().has_value());
    // Without an override the answer is the system's (whatever this machine's network is).
    EXPECT_EQ(Reachability::Current(), Reachability::Probe());
}

}  // namespace
}  // namespace kemora
