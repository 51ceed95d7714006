// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/LineDigest.h"

#include <QCryptographicHash>

#include <algorithm>

#include <windows.h>
#include <bcrypt.h>

// A reusable hash object: finishing it makes it ready for the next bytes, so
// a line costs no allocation of its own.
struct LineDigest::Context {
    BCRYPT_ALG_HANDLE provider = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;

    Context()
    {
        if (BCryptOpenAlgorithmProvider(&provider, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
            provider = nullptr;
        else if (BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, BCRYPT_HASH_REUSABLE_FLAG) != 0)
            hash = nullptr;
    }
    ~Context()
    {
        if (hash)
            BCryptDestroyHash(hash);
        if (provider)
            BCryptCloseAlgorithmProvider(provider, 0);
    }
};

LineDigest::LineDigest() : context(std::make_unique<Context>()) {}

LineDigest::~LineDigest() = default;

QString LineDigest::of(QByteArrayView line)
{
    return QString::fromLatin1(bytesOf(line).toHex());
}

QByteArray LineDigest::bytesOf(QByteArrayView bytes)
{
    QByteArray digest(32, Qt::Uninitialized);
    if (context->hash) {
        bool hashed = true;
        for (qsizetype done = 0; done < bytes.size() && hashed;) {
            const ULONG chunk = ULONG(std::min<qsizetype>(bytes.size() - done, 1 << 30));
            hashed = BCryptHashData(context->hash, reinterpret_cast<PUCHAR>(const_cast<char *>(bytes.data() + done)),
                                    chunk, 0)
                == 0;
            done += chunk;
        }
        // Finishing also resets the object, also after a failed update.
        hashed = BCryptFinishHash(context->hash, reinterpret_cast<PUCHAR>(digest.data()), ULONG(digest.size()), 0) == 0
            && hashed;
        if (hashed)
            return digest;
    }
    // Where CNG fails, Qt's own gives the same digest, more slowly.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}
