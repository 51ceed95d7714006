// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <cstdint>

// xorshift32 with a fixed seed: the standard library's distributions differ between
// implementations, and the pictures must come out byte for byte the same everywhere.
class PseudoRandom {
public:
    explicit PseudoRandom(std::uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}

    std::uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // In [0, 1).
    double uniform() { return next() / 4294967296.0; }

    // In [low, high).
    double between(double low, double high) { return low + (high - low) * uniform(); }

    // Roughly normal, mean 0, standard deviation about 1 (sum of four uniforms).
    double gaussian()
    {
        return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508;
    }

private:
    std::uint32_t state;
};
