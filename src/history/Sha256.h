// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The SHA-256 of a whole file's bytes, by the platform's own library, which
// uses the processor's SHA instructions: a save hashes its whole file twice,
// and QCryptographicHash takes seven times as long. libcrypto on POSIX
// systems, CNG (bcrypt.dll) on Windows.
class Sha256 {
public:
    // The 32 bytes of the digest.
    static QByteArray of(QByteArrayView bytes);
};
