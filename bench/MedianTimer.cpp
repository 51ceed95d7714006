// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "MedianTimer.h"

#include <QElapsedTimer>

#include <algorithm>

double MedianTimer::once(const std::function<void()> &operation)
{
    QElapsedTimer timer;
    timer.start();
    operation();
    return double(timer.nsecsElapsed()) / 1e6;
}

double MedianTimer::median(int runs, const std::function<void()> &operation, const std::function<void()> &before)
{
    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        if (before)
            before();
        const double time = once(operation);
        if (run > 0) // the first run warms the page cache and the allocator
            times.push_back(time);
    }
    return medianOf(std::move(times));
}

double MedianTimer::medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}
