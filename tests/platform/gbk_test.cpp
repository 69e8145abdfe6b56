// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <thread>
#include <vector>

TEST(Gbk, KnownBytesAndLength)
{
    EXPECT_EQ(toGbk(QStringLiteral("中a")), QByteArray("\xd6\xd0"
                                                       "a"));
    EXPECT_EQ(gbkLength(QStringLiteral("中a")), 3);
    EXPECT_EQ(gbkLength(QString()), 0);
    EXPECT_EQ(fromGbk(QByteArray("\xd6\xd0"
                                 "a")),
              QStringLiteral("中a"));
}

TEST(Gbk, RoundTripMixedText)
{
    const QString text = QStringLiteral("录制设置 F2+Ctrl=真，假。[绘图] 画笔粗细=1 \t€");
    const QByteArray bytes = toGbk(text);
    EXPECT_EQ(fromGbk(bytes), text);
    EXPECT_EQ(gbkLength(text), bytes.size());
    // Embedded NUL characters survive both ways.
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("中");
    EXPECT_EQ(toGbk(withNul), QByteArray("a\0\xd6\xd0", 4));
    EXPECT_EQ(fromGbk(toGbk(withNul)), withNul);
}

TEST(Gbk, CharactersGbkCannotHoldBecomeQuestionMarks)
{
    EXPECT_EQ(toGbk(QStringLiteral("a😀b")), QByteArray("a?b"));
    EXPECT_EQ(toGbk(QStringLiteral("x") + QChar(0xD800) + QStringLiteral("中")), QByteArray("x?\xd6\xd0"));
    EXPECT_EQ(gbkLength(QStringLiteral("😀😀")), 2);
}

TEST(Gbk, InvalidAndTruncatedInputDecodesByteByByte)
{
    const QString r(QChar(0xFFFD));
    struct Case {
        QByteArray in;
        QString out;
    };
    const Case cases[] = {
        {QByteArray("\x81"), r},                                // lead byte at the end
        {QByteArray("\xd6\xd0\xd6"), QStringLiteral("中") + r}, // truncated second char
        {QByteArray("a\xff"
                    "b"),
         QStringLiteral("a") + r + QStringLiteral("b")},
        {QByteArray("\x81 x"), r + QStringLiteral(" x")}, // bad trail byte is kept
        {QByteArray("\x81\n"), r + QStringLiteral("\n")},
        {QByteArray("\xfe\xff\xff"), r + r + r},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromGbk(c.in), c.out) << c.in.toHex().constData();
}

TEST(Gbk, RandomBytesNeverGrowAndThreadsAgree)
{
    QByteArray bytes(1 << 16, Qt::Uninitialized);
    QRandomGenerator gen(1234);
    for (char& b : bytes)
        b = char(gen.generate() & 0xff);
    const QString expected = fromGbk(bytes);
    EXPECT_LE(expected.size(), bytes.size());
    EXPECT_GE(expected.size(), bytes.size() / 2);

    // Each thread has its own converter: results must match the single-thread one.
    std::vector<std::thread> threads;
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            int good = 0;
            for (int i = 0; i < 20; ++i)
                good += fromGbk(bytes) == expected && toGbk(QStringLiteral("中文")) == "\xd6\xd0\xce\xc4";
            ok[size_t(t)] = good;
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int good : ok)
        EXPECT_EQ(good, 20);
}
