// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/signature.h"
#include "support/test_signer.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(Signature, OnlyTheSignedBytesUnderAListedKeyVerify)
{
    const TestSigner signer(1);
    const TestSigner other(2);
    const QByteArray file("the new program\x00\x01", 17);
    const QByteArray good = signer.sign(file);
    auto flipped = [](QByteArray bytes, qsizetype at) {
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray message;
        QByteArray signature;
        QList<QByteArray> keys;
        bool verifies;
    } cases[] = {
        {"signed bytes, the key", file, good, {signer.publicKey()}, true},
        {"the key second in the list", file, good, {other.publicKey(), signer.publicKey()}, true},
        {"one bit of the file changed", flipped(file, 3), good, {signer.publicKey()}, false},
        {"one bit of the signature changed", file, flipped(good, 40), {signer.publicKey()}, false},
        {"another key", file, good, {other.publicKey()}, false},
        {"no key", file, good, {}, false},
        {"signature cut short", file, good.left(63), {signer.publicKey()}, false},
        {"signature with a byte more", file, good + 'x', {signer.publicKey()}, false},
        {"key cut short", file, good, {signer.publicKey().left(31)}, false},
        {"empty file, its signature", QByteArray(), signer.sign(QByteArray()), {signer.publicKey()}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(verifyEd25519(c.message, c.signature, c.keys), c.verifies);
    }
}

TEST(Signature, KeysAreReadFromHexSeparatedByCommas)
{
    const TestSigner a(1);
    const TestSigner b(2);
    QStringList rejected;
    const QList<QByteArray> keys = parseEd25519Keys(
        QStringLiteral(" %1 ,,%2,xyz,%3").arg(a.publicKeyHex(), b.publicKeyHex().toUpper(), a.publicKeyHex().left(62)),
        &rejected);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0], a.publicKey());
    EXPECT_EQ(keys[1], b.publicKey());
    EXPECT_EQ(rejected, (QStringList{QStringLiteral("xyz"), a.publicKeyHex().left(62)}));
    EXPECT_TRUE(parseEd25519Keys(QString()).isEmpty());
}

} // namespace
