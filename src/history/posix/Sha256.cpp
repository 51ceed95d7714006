// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/Sha256.h"

#include <openssl/sha.h>

QByteArray Sha256::of(QByteArrayView bytes)
{
    QByteArray digest(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    ::SHA256(reinterpret_cast<const unsigned char *>(bytes.data()), size_t(bytes.size()),
             reinterpret_cast<unsigned char *>(digest.data()));
    return digest;
}
