// The engine-wide random generator, seedable so tests and automated runs repeat exactly.
// Integer ranges exclude the maximum, float ranges include it.
#pragma once
#include <cstdint>

namespace kemora {

class Random {
public:
    static void Seed(uint64_t seed);
    static int Range(int minInclusive, int maxExclusive);      // [a, b); a when b <= a
    static float Range(float minInclusive, float maxInclusive); // [a, b]
    static double Range(double minInclusive, double maxInclusive);
    static float value();  // [0, 1]
    static uint32_t Next();
};

}  // namespace kemora
