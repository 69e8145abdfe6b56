// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/signature.h"

#include <QStringList>

#include <openssl/evp.h>

#include <memory>

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

bool verifyWith(const QByteArray& message, const QByteArray& signature, const QByteArray& rawKey)
{
    if (rawKey.size() != kEd25519KeySize)
        return false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(rawKey.constData()), size_t(rawKey.size())));
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, ContextFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size()))
           == 1;
}

} // namespace

bool verifyEd25519(const QByteArray& message, const QByteArray& signature, const QList<QByteArray>& keys)
{
    if (signature.size() != kEd25519SignatureSize)
        return false;
    for (const QByteArray& key : keys) {
        if (verifyWith(message, signature, key))
            return true;
    }
    return false;
}

QList<QByteArray> parseEd25519Keys(const QString& text, QStringList* rejected)
{
    QList<QByteArray> keys;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString hex = piece.trimmed();
        if (hex.isEmpty())
            continue;
        bool allHex = hex.size() == 2 * kEd25519KeySize;
        for (const QChar c : hex)
            allHex = allHex && ((c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f'));
        if (!allHex) {
            if (rejected)
                rejected->append(hex);
            continue;
        }
        keys.append(QByteArray::fromHex(hex.toLatin1()));
    }
    return keys;
}
