// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <functional>
#include <vector>

// Wall-clock timings in milliseconds. The machines that run the benchmarks are
// shared, so figures are medians of several runs rather than single readings.
class MedianTimer {
public:
    static double once(const std::function<void()> &operation);
    // Runs the operation once to warm the caches, then times it runs times;
    // before, where given, runs untimed ahead of each of them.
    static double median(int runs, const std::function<void()> &operation,
                         const std::function<void()> &before = {});
    static double medianOf(std::vector<double> values);
};
