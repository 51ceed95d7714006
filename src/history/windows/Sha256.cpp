// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/Sha256.h"

#include <QCryptographicHash>

#include <algorithm>

#include <windows.h>
#include <bcrypt.h>

namespace {

// Opened once for the process, and used by any thread.
BCRYPT_ALG_HANDLE provider()
{
    static const BCRYPT_ALG_HANDLE opened = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        return BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 ? handle : nullptr;
    }();
    return opened;
}

} // namespace

QByteArray Sha256::of(QByteArrayView bytes)
{
    QByteArray digest(32, Qt::Uninitialized);
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (provider() && BCryptCreateHash(provider(), &hash, nullptr, 0, nullptr, 0, 0) == 0) {
        bool hashed = true;
        for (qsizetype done = 0; done < bytes.size() && hashed;) {
            const ULONG chunk = ULONG(std::min<qsizetype>(bytes.size() - done, 1 << 30));
            hashed = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char *>(bytes.data() + done)), chunk, 0) == 0;
            done += chunk;
        }
        hashed = hashed && BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), ULONG(digest.size()), 0) == 0;
        BCryptDestroyHash(hash);
        if (hashed)
            return digest;
    }
    // Where CNG fails, Qt's own gives the same digest, more slowly.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}
