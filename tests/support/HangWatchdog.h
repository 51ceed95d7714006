// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Ends the test program with a message naming the step when the step does not
// finish in time. A step that hangs in a blocking read cannot notice that
// itself, so the watch runs on a thread of its own.
class HangWatchdog {
public:
    HangWatchdog(const QString &step, std::chrono::seconds limit)
        : watcher([this, name = step.toLocal8Bit(), limit] {
              std::unique_lock lock(mutex);
              if (!finished.wait_for(lock, limit, [this] { return done; }))
                  qFatal("%s did not finish within %lld s: the console hangs", name.constData(),
                         static_cast<long long>(limit.count()));
          })
    {
    }
    ~HangWatchdog()
    {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_one();
        watcher.join();
    }
    HangWatchdog(const HangWatchdog &) = delete;
    HangWatchdog &operator=(const HangWatchdog &) = delete;

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watcher; // last: it starts once the members it uses exist
};
