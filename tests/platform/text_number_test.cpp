// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

TEST(TextNumber, TextToIntTakesTheLeadingNumberTruncated)
{
    struct Case {
        QString text;
        int value;
    };
    const Case cases[] = {
        {"12abc", 12},
        {QStringLiteral("5秒"), 5},
        {QStringLiteral("0.5秒"), 0},
        {"-3.9", -3},
        {"3.9", 3},
        {"abc", 0},
        {"", 0},
        {" 7", 7},
        {"\t \t42 ", 42},
        {"+8", 8},
        {"-", 0},
        {"- 5", 0},
        {".", 0},
        {".9", 0},
        {"-.9", 0},
        {"5.", 5},
        {"007", 7},
        {"1e3", 1000},
        {"2.5E1", 25},
        {"1e+2x", 100},
        {"15e-1", 1},
        {"1e", 1},
        {"1e-", 1},
        {"1ex", 1},
        {"1e1.5", 10},
        {"12 34", 12},
        {QStringLiteral("１２"), 0}, // full-width digits are no number
        {"\n5", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"1e999", INT_MAX},
        {"-1e999", INT_MIN},
        {"1e99999999999999999999999999", INT_MAX},
        {"1e-99999999999999999999999999", 0},
        {"0.0000001e7", 1},
        {QString(400, u'9'), INT_MAX},
        {"-" + QString(400, u'9'), INT_MIN},
        {"0." + QString(400, u'0') + "1e405", 10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textToInt(c.text), c.value) << c.text.left(60).toStdString();
}

TEST(TextNumber, TextToRealKeepsTheFraction)
{
    EXPECT_DOUBLE_EQ(textToReal(QStringLiteral("0.5秒")), 0.5);
    EXPECT_DOUBLE_EQ(textToReal(".25"), 0.25);
    EXPECT_DOUBLE_EQ(textToReal("-1.5e1"), -15.0);
    EXPECT_DOUBLE_EQ(textToReal("12abc"), 12.0);
    EXPECT_DOUBLE_EQ(textToReal("x1"), 0.0);
    EXPECT_EQ(textToReal("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(textToReal("-1e999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(textToReal("1e-999"), 0.0);
}

TEST(TextNumber, TruncateToIntClampsAndHandlesNan)
{
    EXPECT_EQ(truncateToInt(2.99), 2);
    EXPECT_EQ(truncateToInt(-2.99), -2);
    EXPECT_EQ(truncateToInt(std::nan("")), 0);
    EXPECT_EQ(truncateToInt(1e300), INT_MAX);
    EXPECT_EQ(truncateToInt(-std::numeric_limits<double>::infinity()), INT_MIN);
    EXPECT_EQ(truncateToInt(2147483647.9), INT_MAX);
    EXPECT_EQ(truncateToInt(-2147483648.9), INT_MIN);
}
