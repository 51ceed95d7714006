// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/LineDigest.h"

#include <QCryptographicHash>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

// libcrypto set up without its clean-up at exit, before its first use: the
// parsing threads' digests and libcrypto's state of each thread may outlive
// that clean-up, which would leave the state behind for good.
bool cryptoReady()
{
    static const bool ready = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    return ready;
}

} // namespace

struct LineDigest::Context {
    bool ready = cryptoReady();
    EVP_MD *sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX *state = EVP_MD_CTX_new();
    ~Context()
    {
        EVP_MD_CTX_free(state);
        EVP_MD_free(sha256);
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
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context->sha256 || !context->state || EVP_DigestInit_ex2(context->state, context->sha256, nullptr) != 1
        || EVP_DigestUpdate(context->state, bytes.data(), size_t(bytes.size())) != 1
        || EVP_DigestFinal_ex(context->state, digest, &length) != 1)
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}
