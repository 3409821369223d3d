// The engine's uniform random numbers (seedable, so tests and benchmarks repeat).
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>

namespace Engine {

class Random {
public:
    explicit Random(std::uint32_t seed = 5489u) : gen_(seed) {}
    void InitState(std::uint32_t seed) { gen_.seed(seed); }
    // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(gen_);
    }
    // Float in [minInclusive, maxInclusive]; both ends can occur.
    float Range(float minInclusive, float maxInclusive) {
        if (maxInclusive < minInclusive) std::swap(minInclusive, maxInclusive);
        // 24 random bits mapped onto [0, 1] with both ends reachable.
        constexpr std::uint32_t kTop = (1u << 24) - 1;
        std::uint32_t bits = gen_() >> 8;
        if (bits == kTop) return maxInclusive;
        float t = static_cast<float>(bits) / static_cast<float>(kTop);
        // Rounding of min + (max - min) * t may step past max; the range is closed.
        return std::min(minInclusive + (maxInclusive - minInclusive) * t, maxInclusive);
    }
    float value() { return Range(0.0f, 1.0f); }

private:
    std::mt19937 gen_;
};

}  // namespace Engine
