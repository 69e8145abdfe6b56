// SPDX-License-Identifier: GPL-3.0-or-later
// Ed25519 keys made from a seed, for signing test files as an update server would.
#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

class TestSigner {
public:
    explicit TestSigner(unsigned char seed)
    {
        unsigned char secret[32];
        for (int i = 0; i < 32; ++i)
            secret[i] = static_cast<unsigned char>(seed + i * 7);
        key_ = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, secret, sizeof secret);
    }
    ~TestSigner() { EVP_PKEY_free(key_); }
    TestSigner(const TestSigner&) = delete;
    TestSigner& operator=(const TestSigner&) = delete;

    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char*>(raw.data()), &size);
        return raw;
    }
    QString publicKeyHex() const { return QString::fromLatin1(publicKey().toHex()); }

    // The raw 64-byte signature of the bytes.
    QByteArray sign(const QByteArray& message) const
    {
        QByteArray signature(64, '\0');
        size_t size = 64;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
        EVP_MD_CTX_free(ctx);
        return signature;
    }

private:
    EVP_PKEY* key_ = nullptr;
};
