// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

// HistoryEntry::lineDigest for line after line: libcrypto's SHA-256, which
// uses the processor's SHA instructions, with its algorithm looked up once
// (its one-call form looks it up for every line, which costs more than the
// hash of a line). One per thread.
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
