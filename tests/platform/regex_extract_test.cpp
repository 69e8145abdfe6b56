// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/regex_extract.h"

#include <gtest/gtest.h>

namespace {

TEST(RegexExtract, FirstMatchModeGivesTheTakenTextAndItsPosition)
{
    struct Case {
        const char* pattern;
        const char* text;
        std::optional<int> group;
        int start;
        const char* result;
        int position;
    };
    const Case cases[] = {
        {"b+", "aabbbc", std::nullopt, 1, "bbb", 3},
        {"x", "abc", std::nullopt, 1, "", -1},      // no match
        {"a(x*)b", "ab", 1, 1, "", -1},             // group 1 matched nothing
        {"ab", "ab..ab", std::nullopt, 2, "ab", 5}, // a start past the first finds the next
        {"\\[(\\d{2})\\]", "v[12]", 1, 1, "12", 3},
        {"(unclosed", "unclosed", std::nullopt, 1, "", -1}, // does not compile
        {"a(b)", "ab", 7, 1, "", -1},                       // no such group
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        int position = 99;
        RegexRequest request;
        request.group = c.group;
        request.startPosition = c.start;
        request.position = &position;
        EXPECT_EQ(regexExtract(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text), request),
                  QString::fromUtf8(c.result));
        EXPECT_EQ(position, c.position);
    }
}

TEST(RegexExtract, AllMatchesModeFillsTheListAndClampsTheIndex)
{
    const QString path = QStringLiteral("/work/src/doc");
    struct Case {
        int index;
        const char* result;
    };
    for (const Case c : {Case{0, "work"}, Case{1, "work"}, Case{3, "doc"}, Case{5, "doc"}}) {
        QStringList matches{QStringLiteral("stale")};
        RegexRequest request;
        request.group = 1;
        request.allMatches = true;
        request.matches = &matches;
        request.matchIndex = c.index;
        request.startPosition = 9; // plays no part here
        EXPECT_EQ(regexExtract(QStringLiteral("/([^/]+)"), path, request), QString::fromUtf8(c.result)) << c.index;
        EXPECT_EQ(matches, (QStringList{"work", "src", "doc"}));
    }

    // Empty group texts are skipped; a list with nothing in it gives "" and -1, and it
    // was emptied first.
    QStringList matches{QStringLiteral("stale")};
    int position = 4;
    RegexRequest request;
    request.group = 1;
    request.allMatches = true;
    request.matches = &matches;
    request.position = &position;
    EXPECT_EQ(regexExtract(QStringLiteral("a(x?)"), QStringLiteral("aaa"), request), QString());
    EXPECT_TRUE(matches.isEmpty());
    EXPECT_EQ(position, -1);
}

TEST(RegexExtract, DotCrossesLineBreaksOnlyWhenAsked)
{
    const QString text = QStringLiteral("<更新说明>第一行\n第二行</更新说明>");
    const QString pattern = QStringLiteral("<更新说明>(.+?)</更新说明>");
    RegexRequest request;
    request.group = 1;
    EXPECT_EQ(regexExtract(pattern, text, request), QString());
    request.dotMatchesLineBreaks = true;
    EXPECT_EQ(regexExtract(pattern, text, request), QStringLiteral("第一行\n第二行"));
}

} // namespace
