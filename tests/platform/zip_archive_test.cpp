// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/zip_archive.h"
#include "support/temp_folder.h"
#include "support/zip_builder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QStringList everything(const QString& folder)
{
    QStringList out;
    QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden))
        out << info.fileName();
    return out;
}

TEST(ZipArchive, ExtractsFoldersFilesAndExecutableBits)
{
    TempFolder folder;
    ASSERT_TRUE(
        folder.write(QStringLiteral("p.zip"), buildZip({{QStringLiteral("doc/"), {}, ZipItem::Folder},
                                                        {QStringLiteral("doc/readme.txt"), "hello"},
                                                        {QStringLiteral("tool"), "#!/bin/sh\n", ZipItem::Executable},
                                                        {QStringLiteral("empty"), ""}})));
    const QString out = folder.file(QStringLiteral("out"));
    QString error;
    ASSERT_TRUE(extractZip(folder.file(QStringLiteral("p.zip")), out, {}, &error)) << error.toStdString();
    EXPECT_EQ(folder.read(QStringLiteral("out/doc/readme.txt")), "hello");
    EXPECT_EQ(folder.read(QStringLiteral("out/tool")), "#!/bin/sh\n");
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/tool")).isExecutable());
    EXPECT_FALSE(QFileInfo(out + QStringLiteral("/doc/readme.txt")).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/empty")));

    // One entry alone, to a name of the caller's.
    ASSERT_TRUE(extractZipEntry(folder.file(QStringLiteral("p.zip")), QStringLiteral("tool"),
                                folder.file(QStringLiteral("tool.new")), {}, &error));
    EXPECT_EQ(folder.read(QStringLiteral("tool.new")), "#!/bin/sh\n");
    EXPECT_FALSE(extractZipEntry(folder.file(QStringLiteral("p.zip")), QStringLiteral("missing"),
                                 folder.file(QStringLiteral("m")), {}, &error));
    EXPECT_FALSE(extractZipEntry(folder.file(QStringLiteral("p.zip")), QStringLiteral("doc/"),
                                 folder.file(QStringLiteral("m")), {}, &error)); // a folder is no file
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("m"))));
}

TEST(ZipArchive, AnEntryThatLeavesTheFolderRefusesTheWholeArchive)
{
    ZipLimits small;
    small.maxEntryBytes = 10;
    small.maxTotalBytes = 15;
    small.maxEntries = 3;
    const struct {
        const char* name;
        QList<ZipItem> items;
        ZipLimits limits;
    } cases[] = {
        {"../x", {{QStringLiteral("ok.txt"), "a"}, {QStringLiteral("../x"), "evil"}}, {}},
        {"a/../../x", {{QStringLiteral("ok.txt"), "a"}, {QStringLiteral("a/../../x"), "evil"}}, {}},
        {"absolute", {{QStringLiteral("ok.txt"), "a"}, {QStringLiteral("/tmp/x"), "evil"}}, {}},
        {"backslashes", {{QStringLiteral("ok.txt"), "a"}, {QStringLiteral("..\\x"), "evil"}}, {}},
        {"drive", {{QStringLiteral("ok.txt"), "a"}, {QStringLiteral("C:x"), "evil"}}, {}},
        {"link", {{QStringLiteral("ok.txt"), "a"}, {QStringLiteral("passwd"), "/etc/passwd", ZipItem::Link}}, {}},
        {"entry too large", {{QStringLiteral("ok.txt"), "a"}, {QStringLiteral("big"), QByteArray(11, 'b')}}, small},
        {"all too large",
         {{QStringLiteral("a"), QByteArray(8, 'a')}, {QStringLiteral("b"), QByteArray(8, 'b')}},
         small},
        {"too many",
         {{QStringLiteral("a"), ""}, {QStringLiteral("b"), ""}, {QStringLiteral("c"), ""}, {QStringLiteral("d"), ""}},
         small},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const QByteArray zip = buildZip(c.items);
        ASSERT_FALSE(zip.isEmpty());
        ASSERT_TRUE(folder.write(QStringLiteral("p.zip"), zip));
        const QString out = folder.file(QStringLiteral("a/b"));
        ASSERT_TRUE(QDir().mkpath(out));
        QString error;
        EXPECT_FALSE(extractZip(folder.file(QStringLiteral("p.zip")), out, c.limits, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(everything(out).isEmpty()) << everything(out).join(u',').toStdString();
        EXPECT_EQ(everything(folder.file(QStringLiteral("a"))), QStringList{QStringLiteral("b")});
        EXPECT_EQ(everything(folder.path()), (QStringList{QStringLiteral("a"), QStringLiteral("p.zip")}));
    }
}

TEST(ZipArchive, BytesThatAreNoArchiveAreRefused)
{
    const QByteArray good = buildZip({{QStringLiteral("a.txt"), QByteArray(300, 'a')}});
    QByteArray corrupt = good;
    corrupt[40] = char(corrupt[40] ^ 0xff); // inside the compressed data: the CRC fails
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("PK\x03\x04 not really"), good.left(good.size() / 2), corrupt}) {
        QString error;
        std::unique_ptr<ZipArchive> archive = ZipArchive::openBytes(bytes, &error);
        if (!archive) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        const auto entries = archive->checkedEntries({}, &error);
        if (!entries)
            continue;
        for (const ZipEntry& entry : *entries)
            EXPECT_FALSE(archive->read(entry, &error).has_value());
    }
}

} // namespace
