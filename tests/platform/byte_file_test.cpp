// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/byte_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

QByteArray pattern(qint64 size)
{
    QByteArray b(qsizetype(size), Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[qsizetype(i)] = char((i * 131 + (i >> 12)) & 0xff);
    return b;
}

// Ranges larger than one move step, so the moves take several steps.
TEST(ByteFile, DeleteAndInsertAcrossSeveralMoveSteps)
{
    const qint64 size = 3 * ByteFile::kMoveChunk + 12345;
    struct Case {
        const char* name;
        qint64 pos;
        qint64 count;
    } cases[] = {
        {"head small", 0, 7},
        {"middle big", 1000, ByteFile::kMoveChunk + 3},
        {"near end", size - 10, 10},
        {"at end, nothing", size, 0},
        {"whole file", 0, size},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const QByteArray original = pattern(size);
        ASSERT_TRUE(folder.write(QStringLiteral("f"), original));
        ByteFile file;
        ASSERT_TRUE(file.open(folder.file(QStringLiteral("f")), ByteFile::OpenMode::OpenOrCreate));

        ASSERT_TRUE(file.deleteRange(c.pos, c.count)) << c.name;
        QByteArray expected = original;
        expected.remove(qsizetype(c.pos), qsizetype(c.count));
        ASSERT_EQ(folder.read(QStringLiteral("f")), expected) << c.name;

        ASSERT_TRUE(file.insertGap(c.pos, c.count)) << c.name;
        const QByteArray back = folder.read(QStringLiteral("f"));
        ASSERT_EQ(back.size(), original.size()) << c.name;
        EXPECT_EQ(back.left(qsizetype(c.pos)), original.left(qsizetype(c.pos))) << c.name;
        EXPECT_EQ(back.mid(qsizetype(c.pos + c.count)), original.mid(qsizetype(c.pos + c.count))) << c.name;
    }
}

TEST(ByteFile, RangesOutsideTheFileAreRefused)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("f"), "0123456789"));
    ByteFile file;
    ASSERT_TRUE(file.open(folder.file(QStringLiteral("f")), ByteFile::OpenMode::OpenOrCreate));
    char buf[4];
    EXPECT_FALSE(file.deleteRange(8, 3));
    EXPECT_FALSE(file.deleteRange(-1, 1));
    EXPECT_FALSE(file.insertGap(11, 1));
    EXPECT_FALSE(file.readAt(8, buf, 4)); // the file ends early
    EXPECT_FALSE(file.readAt(-2, buf, 1));
    EXPECT_FALSE(file.errorText().isEmpty());
    EXPECT_EQ(folder.read(QStringLiteral("f")), "0123456789");
}

TEST(ByteFile, CreateNewRefusesATakenName)
{
    TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("f"), "x"));
    ByteFile file;
    EXPECT_FALSE(file.open(folder.file(QStringLiteral("f")), ByteFile::OpenMode::CreateNew));
    EXPECT_TRUE(file.nameTaken());
    EXPECT_FALSE(file.open(folder.file(QStringLiteral("none/f")), ByteFile::OpenMode::CreateNew));
    EXPECT_FALSE(file.nameTaken());
    EXPECT_FALSE(file.open(folder.path(), ByteFile::OpenMode::OpenOrCreate)); // a folder
}

} // namespace
