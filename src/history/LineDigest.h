// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

// The SHA-256 of the history: HistoryEntry::lineDigest for line after line,
// and the digest of a whole file (FileChanges::fileDigest). By the platform's
// own library, which uses the processor's SHA instructions (a save hashes its
// whole file twice, and QCryptographicHash takes seven times as long):
// libcrypto on POSIX systems (posix/), CNG on Windows (windows/). Its
// algorithm is looked up once, as a lookup per line costs more than the hash
// of a line. One per thread.
class LineDigest {
public:
    LineDigest();
    ~LineDigest();
    LineDigest(const LineDigest &) = delete;
    LineDigest &operator=(const LineDigest &) = delete;

    // The hex SHA-256 of the line, as HistoryEntry::lineDigest gives it.
    QString of(QByteArrayView line);
    // The SHA-256 of the bytes, as 32 bytes.
    QByteArray bytesOf(QByteArrayView bytes);

private:
    struct Context;
    std::unique_ptr<Context> context;
};
