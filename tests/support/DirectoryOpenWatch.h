// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

// Tells whether any process has opened a directory (to list it, say) since the
// watch began: how a test sees which installation a console it started reads.
class DirectoryOpenWatch {
public:
    explicit DirectoryOpenWatch(const QString &directory)
        : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch(fd < 0 ? -1 : ::inotify_add_watch(fd, QFile::encodeName(directory).constData(), IN_OPEN))
    {
    }
    ~DirectoryOpenWatch()
    {
        if (fd >= 0)
            ::close(fd);
    }
    DirectoryOpenWatch(const DirectoryOpenWatch &) = delete;
    DirectoryOpenWatch &operator=(const DirectoryOpenWatch &) = delete;

    bool isValid() const { return watch >= 0; }

    // Reads the events that are waiting; true once an opening was among them.
    bool opened()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t size;
        while ((size = ::read(fd, buffer, sizeof buffer)) > 0) {
            for (char *at = buffer; at < buffer + size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                seen = seen || (event->mask & IN_OPEN);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return seen;
    }

private:
    int fd;
    int watch;
    bool seen = false;
};
