// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A Samba server on the loopback interface, run from a configuration of its
// own in a scratch directory, with its one share mounted through smbnetfs, a
// FUSE client built on libsmbclient: a network share for the tests of saves.
// The share is unmounted and the server stopped when the object goes, and
// when the test program dies before that (both get SIGTERM then).
class SmbShare {
public:
    enum class State {
        Mounted,
        Unavailable, // this machine has no FUSE for this user, or smbd cannot start
        Failed,      // anything else kept the share from being mounted
    };

    SmbShare();
    ~SmbShare();
    SmbShare(const SmbShare &) = delete;
    SmbShare &operator=(const SmbShare &) = delete;

    State state() const { return current; }
    // Why the share is not mounted.
    QString problem() const { return why; }
    // The share's root directory as mounted.
    QString path() const;

private:
    void fail(State state, const QString &problem);
    void writeServerConfiguration(quint16 port) const;
    bool startServer();
    bool mount();
    bool isMounted() const;
    void unmount();

    QTemporaryDir scratch;
    QProcess server;
    QProcess client;
    quint16 port = 0;
    State current = State::Failed;
    QString why;
};
