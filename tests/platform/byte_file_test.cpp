// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/byte_file.h"
#include "support/temp_folder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

QByteArray pattern(qint64 size)
{
    QByteArray b(qsizetype(size), Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        b[qsizetype(i)] = char((i * 131 + (i >> 12)) & 0xff);
    return b;
}

// A file that takes several move steps to move.
constexpr qint64 kSeveralSteps = 3 * ByteFile::kMoveChunk + 12345;

// Ranges larger than one move step, so the moves take several steps.
TEST(ByteFile, DeleteAndInsertAcrossSeveralMoveSteps)
{
    const qint64 size = kSeveralSteps;
    struct Case {
        const char* name;
        qint64 pos;
        qint64 count;
    } cases[] = {
        {"head small", 0, 7},        {"middle big", 1000, ByteFile::kMoveChunk + 3},
        {"near end", size - 10, 10}, {"at end, nothing", size, 0},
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

// A move that fails on any of its reads or writes: every piece the file reports holds the
// old bytes where it says, the pieces never overlap, and at most one move step of the
// bytes that were to move is lost.
TEST(ByteFile, AMoveThatFailsPartWayReportsWhereTheBytesAre)
{
    const qint64 size = kSeveralSteps;
    struct Case {
        const char* name;
        bool insert;
        qint64 pos;
        qint64 count;
    } cases[] = {
        {"delete less than a step", false, 1000, 7}, // a failed write reaches into unmoved bytes
        {"delete more than a step", false, 1000, ByteFile::kMoveChunk + 3},
        {"gap less than a step", true, 1000, 7},
        {"gap more than a step", true, 1000, ByteFile::kMoveChunk + 3},
    };
    const QByteArray original = pattern(size);
    TempFolder folder;
    for (const Case& c : cases) {
        bool done = false;
        for (int call = 0; !done; ++call) {
            ASSERT_LT(call, 100) << c.name;
            ASSERT_TRUE(folder.write(QStringLiteral("f"), original));
            ByteFile file;
            ASSERT_TRUE(file.open(folder.file(QStringLiteral("f")), ByteFile::OpenMode::OpenOrCreate));
            file.failReadOrWrite(call);
            done = c.insert ? file.insertGap(c.pos, c.count) : file.deleteRange(c.pos, c.count);
            const QByteArray now = folder.read(QStringLiteral("f"));
            if (done) { // every read and write of the move came before this failure point
                EXPECT_EQ(now.size(), c.insert ? size + c.count : size - c.count) << c.name;
                break;
            }
            EXPECT_FALSE(file.errorText().isEmpty()) << c.name << " call " << call;
            std::vector<ByteFile::Piece> pieces = file.survivors();
            qint64 kept = 0;
            for (const ByteFile::Piece& p : pieces) {
                ASSERT_LE(p.to, size) << c.name << " call " << call;
                ASSERT_EQ(now.mid(p.from + p.shift, p.to - p.from), original.mid(p.from, p.to - p.from))
                    << c.name << " call " << call << " piece " << p.from << ".." << p.to;
                const qint64 movingFrom = c.insert ? c.pos : c.pos + c.count;
                kept += std::max<qint64>(0, p.to - std::max(p.from, movingFrom));
            }
            const qint64 moving = size - (c.insert ? c.pos : c.pos + c.count);
            EXPECT_GE(kept, moving - ByteFile::kMoveChunk) << c.name << " call " << call;
            EXPECT_EQ(pieces.front(), (ByteFile::Piece{0, pieces.front().to, 0})) << c.name;
            EXPECT_GE(pieces.front().to, c.pos) << c.name << ": bytes before the move never move";
            for (const bool old : {true, false}) {
                auto at = [&](const ByteFile::Piece& p) { return old ? p.from : p.from + p.shift; };
                std::sort(pieces.begin(), pieces.end(), [&](auto& a, auto& b) { return at(a) < at(b); });
                for (size_t i = 1; i < pieces.size(); ++i)
                    EXPECT_LE(at(pieces[i - 1]) + pieces[i - 1].to - pieces[i - 1].from, at(pieces[i]))
                        << c.name << " call " << call << (old ? ": old" : ": new") << " pieces overlap";
            }
        }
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

namespace {

TEST(ByteFile, MapForReadingHoldsTheFileAsItWas)
{
    TempFolder folder;
    const QByteArray bytes = pattern(ByteFile::kMoveChunk + 777);
    ASSERT_TRUE(folder.write(QStringLiteral("f"), bytes));
    ByteFile file;
    ASSERT_TRUE(file.open(folder.file(QStringLiteral("f")), ByteFile::OpenMode::OpenOrCreate));
    std::shared_ptr<const ByteFileMap> map = file.mapForReading();
    ASSERT_TRUE(map);
    ASSERT_EQ(map->size(), bytes.size());
    EXPECT_EQ(QByteArray(map->data(), qsizetype(map->size())), bytes);
    // The map outlives the file's descriptor.
    file.close();
    EXPECT_EQ(QByteArray(map->data() + 1000, 5), bytes.mid(1000, 5));

    const qint64 size = map->size();
    struct Case {
        qint64 pos, count;
        bool held;
    } cases[] = {
        {0, size, true},      {size, 0, true}, {size - 1, 1, true}, {size - 1, 2, false},
        {size + 1, 0, false}, {-1, 1, false},  {0, -1, false},      {1, std::numeric_limits<qint64>::max(), false}};
    for (const Case& c : cases)
        EXPECT_EQ(map->holds(c.pos, c.count), c.held) << c.pos << " " << c.count;

    // An empty file has nothing to map, and says so.
    ASSERT_TRUE(folder.write(QStringLiteral("empty"), {}));
    ByteFile empty;
    ASSERT_TRUE(empty.open(folder.file(QStringLiteral("empty")), ByteFile::OpenMode::OpenOrCreate));
    EXPECT_FALSE(empty.mapForReading());
    EXPECT_FALSE(empty.errorText().isEmpty());
}

} // namespace

namespace {

TEST(ByteFile, CopyToAppendsARangeToAFileOrAPipe)
{
    // A regular file takes the kernel's copy; a pipe cannot, and gets the bytes read
    // and written in pieces (more than one piece here).
    TempFolder folder;
    const QByteArray bytes = pattern(3 * ByteFile::kMoveChunk + 999);
    ASSERT_TRUE(folder.write(QStringLiteral("f"), bytes));
    ByteFile file;
    ASSERT_TRUE(file.open(folder.file(QStringLiteral("f")), ByteFile::OpenMode::OpenOrCreate));
    const qint64 pos = 1234, count = 2 * ByteFile::kMoveChunk + 55;

    QFile out(folder.file(QStringLiteral("out")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write("head", 4), 4);
    ASSERT_TRUE(out.flush());
    ASSERT_TRUE(file.copyTo(pos, count, out.handle())) << file.errorText().toStdString();
    ASSERT_TRUE(file.copyTo(0, 3, out.handle()));
    out.close();
    EXPECT_EQ(folder.read(QStringLiteral("out")), "head" + bytes.mid(pos, count) + bytes.left(3));

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    QByteArray piped;
    std::thread reader([&] {
        char buffer[65536];
        for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            piped.append(buffer, got);
    });
    const bool copied = file.copyTo(pos, count, ends[1]);
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_TRUE(copied) << file.errorText().toStdString();
    EXPECT_EQ(piped, bytes.mid(pos, count));

    // Past the end of the file: refused, with a reason.
    QFile rest(folder.file(QStringLiteral("rest")));
    ASSERT_TRUE(rest.open(QIODevice::WriteOnly));
    EXPECT_FALSE(file.copyTo(bytes.size() - 10, 20, rest.handle()));
    EXPECT_FALSE(file.errorText().isEmpty());
}

} // namespace
