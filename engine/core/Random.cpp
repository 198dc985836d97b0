// xoshiro128** with splitmix64 seeding: small, fast, and the same sequence on every compiler
// (the standard distributions are not, so the ranges are computed here).
#include "engine/core/Random.h"

namespace kemora {
namespace {
uint32_t g_state[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x8AED2A6Bu};

uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::Seed(uint64_t seed) {
    for (auto& s : g_state) {
        seed += 0x9E3779B97F4A7C15ull;
        uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        s = static_cast<uint32_t>(z ^ (z >> 31));
    }
}

uint32_t Random::Next() {
    uint32_t result = Rotl(g_state[1] * 5, 7) * 9;
    uint32_t t = g_state[1] << 9;
    g_state[2] ^= g_state[0];
    g_state[3] ^= g_state[1];
    g_state[1] ^= g_state[2];
    g_state[0] ^= g_state[3];
    g_state[2] ^= t;
    g_state[3] = Rotl(g_state[3], 11);
    return result;
}

int Random::Range(int a, int b) {
    if (b <= a) return a;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    return static_cast<int>(a + static_cast<int64_t>((static_cast<uint64_t>(Next()) * span) >> 32));
}

float Random::value() { return static_cast<float>(Next() / 4294967295.0); }

float Random::Range(float a, float b) { return a + (b - a) * value(); }

double Random::Range(double a, double b) { return a + (b - a) * (Next() / 4294967295.0); }

}  // namespace kemora
