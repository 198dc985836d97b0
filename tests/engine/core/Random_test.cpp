// Random ranges: integers exclude the maximum, floats include it, a seed repeats the sequence.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"

namespace kemora {
namespace {

TEST(RandomTest, IntegerRangesExcludeTheMaximumAndSeedsRepeat) {
    Random::Seed(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(Random::Range(1, 11));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 3), 5);
    Random::Seed(99);
    std::vector<int> a, b;
    for (int i = 0; i < 10; ++i) a.push_back(Random::Range(0, 1000));
    Random::Seed(99);
    for (int i = 0; i < 10; ++i) b.push_back(Random::Range(0, 1000));
    EXPECT_EQ(a, b);
    for (int i = 0; i < 1000; ++i) {
        float f = Random::Range(2.0f, 3.0f);
        EXPECT_GE(f, 2.0f);
        EXPECT_LE(f, 3.0f);
    }
}

}  // namespace
}  // namespace kemora
