// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ini_file.h"

#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>

namespace {

QByteArray g(const QString& s)
{
    return toGbk(s);
}

// Bytes of a literal, embedded NULs included.
template <size_t N>
QByteArray raw(const char (&s)[N])
{
    return QByteArray(s, N - 1);
}

class IniFileTest : public ::testing::Test {
protected:
    QString path() const { return dir_.filePath("test.ini"); }

    void put(const QByteArray& bytes) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    QByteArray get() const
    {
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return f.readAll();
    }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(IniFileTest, MissingFileGivesDefaultAndIsNotCreated)
{
    IniFile ini(path());
    EXPECT_EQ(ini.read("s", "k", "dflt"), "dflt");
    EXPECT_EQ(ini.read("s", "k"), QString());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(IniFileTest, ReadRules)
{
    put(g(QStringLiteral("top=outside\n"
                         "[Sec]\n"
                         "key1 =  value one  \n"
                         "KEY2=\"quoted\"\n"
                         ";key3=commented\n"
                         "  ; key3 = also commented\n"
                         "noequals line\n"
                         "key4 = \" spaced \"\n"
                         "key6=\"\n"
                         "dup=first\n"
                         "dup=second\n"
                         "empty=\n"
                         "a=b=c\n"
                         "[ 其他 ] trailing\n"
                         "中文键=中文值\n"
                         "[sec]\n"
                         "key5=from second sec\n"
                         "dup=third\n")));
    IniFile ini(path());
    struct Case {
        QString section, key, expected;
    };
    const Case cases[] = {
        {"Sec", "key1", "value one"},
        {"sEC", "KEY1", "value one"},
        {" Sec\t", " key1 ", "value one"},
        {"Sec", "key2", "quoted"},
        {"Sec", "key3", "<d>"},
        {"Sec", "noequals line", "<d>"},
        {"Sec", "key4", " spaced "},
        {"Sec", "key6", "\""},
        {"Sec", "dup", "first"},
        {"Sec", "empty", ""},
        {"Sec", "a", "b=c"},
        {"Sec", "top", "<d>"},
        {"Sec", "key5", "from second sec"},
        {QStringLiteral("其他"), QStringLiteral("中文键"), QStringLiteral("中文值")},
        {QStringLiteral("其他"), "key1", "<d>"},
        {"missing", "key1", "<d>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.read(c.section, c.key, "<d>"), c.expected)
            << c.section.toStdString() << "/" << c.key.toStdString();
}

TEST_F(IniFileTest, ReadsCrlfNulAndInvalidBytes)
{
    put(raw("[a]\r\nx=1\r\ny=\x81\0z\r\n\xff\xfe\r\n[b\xff]\r\nw=2\r\nlast=end"));
    IniFile ini(path());
    EXPECT_EQ(ini.read("a", "x"), "1");
    EXPECT_EQ(ini.read("a", "y"), QString(QChar(0xFFFD)) + QChar(0) + "z");
    EXPECT_EQ(ini.read(QString("b") + QChar(0xFFFD), "w"), "2");
    EXPECT_EQ(ini.read(QString("b") + QChar(0xFFFD), "last"), "end");
}

TEST_F(IniFileTest, GbkTrailByteEqualToBracketIsPartOfTheName)
{
    // 0x81 0x5D is one GBK character whose second byte is ']'.
    const QString odd = fromGbk(QByteArray("\x81\x5d"));
    ASSERT_EQ(odd.size(), 1);
    put(QByteArray("[\xff]\r\nk=0\r\n[\x81\x5d]\r\nk=1\r\n"));
    IniFile ini(path());
    EXPECT_EQ(ini.read(odd, "k"), "1");
    ASSERT_TRUE(ini.write(odd + "x", odd, "v"));
    EXPECT_EQ(ini.read(odd + "x", odd), "v");
}

TEST_F(IniFileTest, WriteKeepsEveryOtherByte)
{
    const QByteArray head = g(QStringLiteral("; 设置文件 gifpz\r\n[版本]\r\n版本号=3.0.0.0\r\n"
                                             "[录制设置]\r\n最小化=真\r\n"));
    const QByteArray frameLine = g(QStringLiteral("  帧格式 = 无"));
    const QByteArray odd = raw("odd=\xff\x80 x\x81\r\n");
    const QByteArray tail = g(QStringLiteral("\r\n[Net]\r\nTimeOut=5\n[绘图]\r\n画笔粗细=1\r\n"));
    const QByteArray original = head + frameLine + "\r\n" + odd + tail;

    struct Case {
        QString section, key, value;
        QByteArray expected;
    };
    const Case cases[] = {
        {QStringLiteral("录制设置"), QStringLiteral("帧格式"), "gif",
         head + g(QStringLiteral("  帧格式 = gif\r\n")) + odd + tail},
        {QStringLiteral("录制设置"), "odd", QStringLiteral("值"),
         head + frameLine + "\r\n" + "odd=" + g(QStringLiteral("值")) + "\r\n" + tail},
        {QStringLiteral("录制设置"), QStringLiteral("新键"), QStringLiteral("新值"),
         head + frameLine + "\r\n" + odd + g(QStringLiteral("新键=新值\r\n")) + tail},
        {"net", "timeout", "9",
         head + frameLine + "\r\n" + odd + g(QStringLiteral("\r\n[Net]\r\nTimeOut=9\n[绘图]\r\n画笔粗细=1\r\n"))},
        {QStringLiteral("新节"), "k", "v", original + g(QStringLiteral("[新节]\r\nk=v\r\n"))},
    };
    for (const Case& c : cases) {
        put(original);
        IniFile ini(path());
        ASSERT_TRUE(ini.write(c.section, c.key, c.value)) << ini.errorText().toStdString();
        EXPECT_EQ(get(), c.expected) << c.key.toStdString();
        EXPECT_EQ(ini.read(c.section, c.key), c.value);
        EXPECT_TRUE(ini.errorText().isEmpty());
    }
}

TEST_F(IniFileTest, NewLinesFollowTheFile)
{
    struct Case {
        QByteArray before; // "<missing>": no file
        QString section;
        QByteArray after;
    };
    const Case cases[] = {
        {"<missing>", "s", "[s]\r\nk=v\r\n"},
        {"", "s", "[s]\r\nk=v\r\n"},
        {"[s]\nj=1\n", "s", "[s]\nj=1\nk=v\n"},
        {"[s]\nj=1", "s", "[s]\nj=1\nk=v"},
        {"[s]\r\nj=1", "t", "[s]\r\nj=1\r\n[t]\r\nk=v\r\n"},
        {"[s]", "s", "[s]\r\nk=v"},
        {"[s]\r\n[t]\r\n", "s", "[s]\r\nk=v\r\n[t]\r\n"},
        {"[s]\r\nj=1\r\n\r\n; c\r\n[t]\r\n", "s", "[s]\r\nj=1\r\nk=v\r\n\r\n; c\r\n[t]\r\n"},
        {"[s]\nj=1\r", "s", "[s]\nj=1\r\nk=v"},
        {"[s]\nj=1\r", "t", "[s]\nj=1\r\n[t]\nk=v\n"},
        {"x\n[s]\nk=old\n[s]\nk=2nd\n", "s", "x\n[s]\nk=v\n[s]\nk=2nd\n"},
        {"[s]\nj=1\n[t]\n[s]\nk=2nd\n", "s", "[s]\nj=1\n[t]\n[s]\nk=v\n"},
    };
    for (const Case& c : cases) {
        QFile::remove(path());
        if (c.before != "<missing>")
            put(c.before);
        IniFile ini(path());
        ASSERT_TRUE(ini.write(c.section, "k", "v"));
        EXPECT_EQ(get(), c.after) << c.before.constData();
        EXPECT_EQ(ini.read(c.section, "k"), "v") << c.before.constData();
    }
}

TEST_F(IniFileTest, LineBreaksInValuesCannotAddKeys)
{
    IniFile ini(path());
    ASSERT_TRUE(ini.write("s", "k", "a\r\nb=c\n[x]\rd=e"));
    EXPECT_EQ(get(), "[s]\r\nk=a  b=c [x] d=e\r\n");
    EXPECT_EQ(ini.read("s", "b", "<d>"), "<d>");
    EXPECT_EQ(ini.read("x", "d", "<d>"), "<d>");
}

TEST_F(IniFileTest, BadNamesAreRefused)
{
    IniFile ini(path());
    const std::pair<QString, QString> bad[] = {
        {"s", ""},     {"s", " "}, {"s", "a=b"}, {"s", ";k"},     {"s", "[k"},
        {"s", "k\nj"}, {"", "k"},  {"a]b", "k"}, {"a\r\nb", "k"}, {"s", QStringLiteral("😀")},
    };
    for (const auto& [section, key] : bad) {
        EXPECT_FALSE(ini.write(section, key, "v")) << section.toStdString() << "/" << key.toStdString();
        EXPECT_FALSE(ini.errorText().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(IniFileTest, UnwritablePlaceFails)
{
    IniFile missingFolder(dir_.filePath("no/such/folder/test.ini"));
    EXPECT_FALSE(missingFolder.write("s", "k", "v"));
    EXPECT_FALSE(missingFolder.errorText().isEmpty());

    // A path under a regular file.
    put("[s]\nk=1\n");
    IniFile underFile(path() + "/x.ini");
    EXPECT_FALSE(underFile.write("s", "k", "v"));
    EXPECT_EQ(get(), "[s]\nk=1\n");

    // The path is a folder.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.ini"));
    IniFile folder(dir_.filePath("folder.ini"));
    EXPECT_EQ(folder.read("s", "k", "<d>"), "<d>");
    EXPECT_FALSE(folder.write("s", "k", "v"));
}

TEST_F(IniFileTest, OversizedFileIsNeitherParsedNorTouched)
{
    QByteArray big("[s]\r\nk=1\r\n");
    big.append(QByteArray(IniFile::kMaxFileSize + 1 - big.size(), ';'));
    put(big);
    IniFile ini(path());
    EXPECT_EQ(ini.read("s", "k", "<d>"), "<d>");
    EXPECT_FALSE(ini.write("s", "k", "2"));
    EXPECT_FALSE(ini.errorText().isEmpty());
    EXPECT_TRUE(get() == big);

    // At the limit it is still an ordinary file.
    big.chop(1);
    put(big);
    EXPECT_EQ(ini.read("s", "k", "<d>"), "1");
    EXPECT_TRUE(ini.write("s", "k", "2"));
}

TEST_F(IniFileTest, WritesFromTwoThreadsAreAllKept)
{
    constexpr int kPerThread = 200;
    auto writer = [this](int thread, bool* ok) {
        IniFile ini(path());
        bool all = true;
        for (int i = 0; i < kPerThread; ++i)
            all &= ini.write(thread == 0 ? "s" : QStringLiteral("节"), QString("k%1_%2").arg(thread).arg(i),
                             QString::number(i * 7 + thread));
        *ok = all;
    };
    bool ok0 = false;
    bool ok1 = false;
    std::thread t0(writer, 0, &ok0);
    std::thread t1(writer, 1, &ok1);
    t0.join();
    t1.join();
    EXPECT_TRUE(ok0);
    EXPECT_TRUE(ok1);

    IniFile ini(path());
    int present = 0;
    for (int thread = 0; thread < 2; ++thread) {
        for (int i = 0; i < kPerThread; ++i) {
            present += ini.read(thread == 0 ? "s" : QStringLiteral("节"), QString("k%1_%2").arg(thread).arg(i))
                       == QString::number(i * 7 + thread);
        }
    }
    EXPECT_EQ(present, 2 * kPerThread);
}
