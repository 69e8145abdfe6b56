// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text_number.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

double textToReal(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    // Mantissa digits without the point and without leading zeros; pointShift is
    // where the point stands relative to the first kept digit.
    std::string digits;
    long long pointShift = 0;
    bool anyDigit = false;
    while (i < n && isDigit(text[i])) {
        anyDigit = true;
        if (!(digits.empty() && text[i] == u'0'))
            digits.push_back(char(text[i].unicode()));
        ++i;
    }
    pointShift = qsizetype(digits.size());
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            anyDigit = true;
            if (digits.empty() && text[i] == u'0')
                --pointShift; // zeros right after the point move the first digit down
            else
                digits.push_back(char(text[i].unicode()));
            ++i;
        }
    }
    if (!anyDigit || digits.empty())
        return 0.0;

    long long exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        bool expNegative = false;
        if (j < n && (text[j] == u'+' || text[j] == u'-')) {
            expNegative = text[j] == u'-';
            ++j;
        }
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j])) {
                // Anything past a million is out of double range either way.
                if (exponent < 1000000)
                    exponent = exponent * 10 + (text[j].unicode() - u'0');
                ++j;
            }
            if (expNegative)
                exponent = -exponent;
        }
    }

    // The value is 0.d1d2d3... * 10^(pointShift + exponent).
    const long long magnitude = pointShift + exponent;
    const double inf = std::numeric_limits<double>::infinity();
    if (magnitude > 400)
        return negative ? -inf : inf;
    if (magnitude < -400)
        return negative ? -0.0 : 0.0;

    const std::string number = "0." + digits + "e" + std::to_string(magnitude);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range)
        value = magnitude > 0 ? inf : 0.0;
    else if (ec != std::errc())
        value = 0.0;
    return negative ? -value : value;
}

int truncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    if (t >= double(INT_MAX))
        return INT_MAX;
    if (t <= double(INT_MIN))
        return INT_MIN;
    return int(t);
}

int textToInt(const QString& text)
{
    return truncateToInt(textToReal(text));
}
